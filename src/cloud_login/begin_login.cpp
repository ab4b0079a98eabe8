#include <utility>

#include "base/base64.h"
#include "base/url.h"
#include "cloud_login/cloud_login.h"
#include "cloud_login/messages.h"
#include "crypto/random.h"
#include "crypto/sha256.h"

namespace plumquill::cloud_login {

namespace {

constexpr std::size_t kVerifierLength = 72;
constexpr std::size_t kStateLength = 32;
constexpr std::string_view kDriveAppDataScope = "https://www.googleapis.com/auth/drive.appdata";

// At its deadline a sign-in that is still stored (nobody waits for its browser) is over:
// its listener closes, so a late browser is refused and the port is free again.
void expire(CloudLoginState& state, const std::string& login_state) {
  // Taken out under the lock; its listener closes when this returns, outside it.
  const auto expired = state.pending.with([&](std::optional<PendingCloudLogin>& pending) {
    return pending && pending->state == login_state ? std::exchange(pending, {}) : std::nullopt;
  });
}

}  // namespace

std::string code_challenge_s256(std::string_view code_verifier) {
  const Sha256Digest digest = sha256(code_verifier);
  return base64url_encode_unpadded(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Result<std::string> sign_in_url(const CloudLoginConfig& config, std::string_view code_challenge,
                                std::string_view state) {
  // Both settings are checked to parse; they are then used as written, which for a URL in
  // its normal form (as the build settings require) is what the parser would write back.
  if (auto parsed = parse_url_query(config.callback_url); !parsed) return fail(parsed.error());
  const std::string authorize = config.backend_url + "/auth/v1/authorize";
  if (auto parsed = parse_url_query(authorize); !parsed) return fail(parsed.error());

  const std::string redirect_to = config.callback_url + "?desktop_state=" + form_urlencode(state);
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"provider", "google"},
      {"redirect_to", redirect_to},
      {"code_challenge", code_challenge},
      {"code_challenge_method", "s256"},
      {"scopes", kDriveAppDataScope},
      {"access_type", "offline"},
      {"prompt", "consent"},
  };
  std::string url = authorize;
  char separator = '?';
  for (const auto& [key, value] : pairs) {
    url += separator;
    url += form_urlencode(key);
    url += '=';
    url += form_urlencode(value);
    separator = '&';
  }
  return url;
}

std::string sign_in_start_url(std::string_view start_token) {
  return "http://127.0.0.1:" + std::to_string(kLoopbackPort) + "/sign-in?start=" + std::string(start_token);
}

Result<Json> cloud_begin_login(CloudLoginState& state, TaskRunner& tasks, const CloudLoginConfig& config) {
  auto listener = listen_on_loopback(kLoopbackPort);
  if (!listener) return fail(std::string(messages::kListenerBusy));
  auto code_verifier = random_text(kVerifierLength);
  if (!code_verifier) return fail(code_verifier.error());
  auto login_state = random_text(kStateLength);
  if (!login_state) return fail(login_state.error());
  auto start_token = random_text(kStateLength);
  if (!start_token) return fail(start_token.error());
  auto browser_cookie = random_text(kStateLength);
  if (!browser_cookie) return fail(browser_cookie.error());
  auto url = sign_in_url(config, code_challenge_s256(*code_verifier), *login_state);
  if (!url) return fail(url.error());

  const auto deadline = std::chrono::steady_clock::now() + config.answer_timeout;
  // Set before the sign-in is stored: one that could never expire would hold the port for
  // the rest of the run.
  auto expiry = tasks.start_at(deadline, [&state, login_state = *login_state] { expire(state, login_state); });
  if (!expiry) return fail(expiry.error());
  const std::string start_url = sign_in_start_url(*start_token);
  PendingCloudLogin next{std::move(*code_verifier), std::move(*login_state), std::move(*start_token),
                         std::move(*browser_cookie),  std::move(*url),         std::move(*listener),
                         deadline};
  // An earlier pending sign-in, if any, is dropped outside the lock; on a poisoned lock the
  // new one is dropped instead, and either way its listener closes.
  auto previous = state.pending.with([&](std::optional<PendingCloudLogin>& pending) {
    return std::exchange(pending, std::move(next));
  });
  if (!previous) return fail(std::string(messages::kStateUnavailable));
  return Json{{"url", start_url}};
}

}  // namespace plumquill::cloud_login
