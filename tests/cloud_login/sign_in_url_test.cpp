// The sign-in URL that `cloud_begin_login` hands the page, and the PKCE values in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/url.h"
#include "cloud_login/cloud_login.h"
#include "cloud_login/messages.h"
#include "sign_in_test_support.h"

namespace plumquill::cloud_login {
namespace {

using testing::offline_config;
using testing::peek_pending;
using testing::sign_in_port_is_free;
using testing::take_pending;

// An empty text passes, because `all_of` holds for an empty range, so the callers check the size
// as well. The cast is needed because `std::isalnum` is undefined for a negative `char`.
bool is_alphanumeric(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The verifier and challenge are the worked example printed in RFC 7636, so the transform is
// checked against a result that was not produced here.
TEST(CodeChallenge, IsTheS256TransformOfRfc7636) {
  EXPECT_EQ(code_challenge_s256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// The whole text is compared, so order and escaping count too. The callback's own `?` and `=` are
// escaped, which keeps `desktop_state` inside `redirect_to` instead of making it a parameter of
// the outer URL.
TEST(SignInUrl, HoldsExactlyTheSevenPairsInOrder) {
  const auto url = sign_in_url(offline_config(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
                               "AbCdEfGhIjKlMnOpQrStUvWxYz012345");
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url,
            "https://backend.example/auth/v1/authorize"
            "?provider=google"
            "&redirect_to=https%3A%2F%2Fnotes.example%2Fdesktop-callback%2F%3Fdesktop_state%3D"
            "AbCdEfGhIjKlMnOpQrStUvWxYz012345"
            "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
            "&code_challenge_method=s256"
            "&scopes=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.appdata"
            "&access_type=offline"
            "&prompt=consent");
}

TEST(SignInUrl, CarriesTheStoredStateAndTheChallengeOfTheStoredVerifier) {
  CloudLoginState state;
  TaskRunner tasks;
  const auto started = cloud_begin_login(state, tasks, offline_config());
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(started->size(), 1u);
  const PendingCloudLogin pending = take_pending(state);
  // The page is handed the start address, which the browser asks for the sign-in URL.
  EXPECT_EQ((*started)["url"], "http://127.0.0.1:53682/sign-in?start=" + pending.start_token);
  const std::string& url = pending.sign_in_url;

  // These three go into a URL or a cookie, and the start address above is built by plain joining.
  // That only works because letters and digits need no escaping.
  for (const std::string* text : {&pending.state, &pending.start_token, &pending.browser_cookie}) {
    EXPECT_EQ(text->size(), 32u);
    EXPECT_TRUE(is_alphanumeric(*text)) << *text;
  }
  EXPECT_EQ(pending.code_verifier.size(), 72u);
  EXPECT_TRUE(is_alphanumeric(pending.code_verifier));

  const std::string prefix = "https://backend.example/auth/v1/authorize?";
  ASSERT_TRUE(url.starts_with(prefix)) << url;
  // Decoding undoes the escaping, so the pairs below are compared as plain text. They keep their
  // order in the URL: index 1 is `redirect_to` and index 2 is the challenge.
  const FormPairs pairs = form_urldecode(std::string_view(url).substr(prefix.size()));
  ASSERT_EQ(pairs.size(), 7u);
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{
                          "redirect_to", "https://notes.example/desktop-callback/?desktop_state=" + pending.state}));
  EXPECT_EQ(pairs[2].first, "code_challenge");
  EXPECT_EQ(pairs[2].second, code_challenge_s256(pending.code_verifier));
  // A SHA-256 digest has 256 bits and base64url carries 6 per character, so without padding it
  // takes 43 characters.
  EXPECT_EQ(pairs[2].second.size(), 43u);
}

// Three starts with four values each give twelve. The set merges equal texts, so a value repeated
// between starts, or between two fields of one start, would lower the count.
TEST(SignInUrl, EachStartDrawsNewValues) {
  std::set<std::string> drawn;
  for (int i = 0; i < 3; ++i) {
    CloudLoginState state;
    TaskRunner tasks;
    ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
    const PendingCloudLogin pending = take_pending(state);
    for (const std::string& text : {pending.code_verifier, pending.state, pending.start_token, pending.browser_cookie})
      drawn.insert(text);
  }
  EXPECT_EQ(drawn.size(), 12u);
}

TEST(SignInUrl, ASettingThatDoesNotParseFailsWithTheParserTextAndFreesThePort) {
  struct Case {
    std::string backend_url, callback_url, error;
  };
  // The first backend has no scheme, the second callback has a space in its host, and the third
  // backend has a port above 65535.
  const Case cases[] = {
      {"backend.example", "https://notes.example/desktop-callback/", "relative URL without a base"},
      {"https://backend.example", "https://no tes.example/desktop-callback/", "invalid domain character"},
      {"https://backend.example:99999", "https://notes.example/desktop-callback/", "invalid port number"},
  };
  for (const Case& c : cases) {
    CloudLoginConfig config = offline_config();
    config.backend_url = c.backend_url;
    config.callback_url = c.callback_url;
    CloudLoginState state;
    TaskRunner tasks;
    const auto started = cloud_begin_login(state, tasks, config);
    ASSERT_FALSE(started) << c.backend_url;
    EXPECT_EQ(started.error(), c.error);
    // A refused start leaves nothing pending. The port is checked inside the loop, so a listener
    // left behind shows up in the case that caused it.
    EXPECT_FALSE(peek_pending(state));
    EXPECT_TRUE(sign_in_port_is_free());
  }
}

}  // namespace
}  // namespace plumquill::cloud_login
