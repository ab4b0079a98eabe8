/*
 * Checks three decisions of the shell: the address a window loads, which addresses count as
 * openable, and what happens to a navigation request. Tables of addresses go through plain
 * functions, with no window and no state shared between rows. The last two rules are separate:
 * mailto: is openable, yet the navigation table blocks it inside the window even when clicked.
 */
#include "shell/url_policy.h"

#include <gtest/gtest.h>

namespace plumquill::shell {
namespace {

TEST(PageUrl, NamesTheWindowInTheQuery) {
  EXPECT_EQ(page_url("main"), "plumquill://localhost/index.html?window=main");
  EXPECT_EQ(page_url("quick-2"), "plumquill://localhost/index.html?window=quick-2");
  // The name is percent-encoded. Left raw, the & would end the window parameter and "c" would
  // begin another one.
  EXPECT_EQ(page_url("a b&c"), "plumquill://localhost/index.html?window=a%20b%26c");
}

TEST(OpenableUrl, OnlyMailTelephoneAndWebAddresses) {
  const std::pair<std::string_view, bool> cases[] = {
      {"mailto:someone@example.com", true},
      {"tel:+82-2-1234-5678", true},
      {"http://example.com/", true},
      {"https://accounts.example.com/auth?x=1", true},
      {"HTTPS://example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"plumquill://localhost/index.html", false},
      {"data:text/html,<p>x</p>", false},
      {"https:example.com", false},
      {"/relative/path", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const auto& [url, openable] : cases) EXPECT_EQ(is_openable_url(url), openable) << url;
}

TEST(Navigation, TheWindowStaysOnTheEmbeddedPage) {
  using V = NavigationVerdict;
  struct Case {
    // In the rows below, the first flag marks a request for a new window and the second a user's
    // click. The same kind of https address opens in the browser with either flag set and is
    // blocked with neither.
    NavigationRequest request;
    V verdict;
  };
  const Case cases[] = {
      {{"plumquill://localhost/index.html?window=main", false, false}, V::Allow},  // load and reload
      {{"plumquill://localhost/index.html?window=main#notes", false, true}, V::Allow},
      {{"about:blank", false, false}, V::Allow},  // empty frames of the page
      {{"about:srcdoc", false, false}, V::Allow},
      {{"https://example.com/guide", false, true}, V::OpenInBrowser},  // a clicked link
      {{"http://example.com/", false, true}, V::OpenInBrowser},
      {{"https://example.com/guide", false, false}, V::Block},  // script or redirect, no click
      {{"https://example.com/", true, false}, V::OpenInBrowser},  // window.open
      {{"https://example.com/", true, true}, V::OpenInBrowser},   // target="_blank"
      {{"plumquill://localhost/index.html?window=main", true, false}, V::Block},
      {{"mailto:someone@example.com", false, true}, V::Block},
      {{"file:///etc/passwd", false, true}, V::Block},
      {{"data:text/html,<p>x</p>", false, false}, V::Block},
      {{"plumquill://evil/index.html", false, false}, V::Block},
      {{"plumquill://localhost.evil.com/index.html", false, false}, V::Block},
      // The page's own downloads, by a link or a new window, become files; other blobs do not.
      {{"blob:plumquill://localhost/7d5c2f0e-1b9a-4c1e-9f5e-2a1b3c4d5e6f", false, false}, V::Download},
      {{"BLOB:plumquill://localhost/7d5c2f0e-1b9a-4c1e-9f5e-2a1b3c4d5e6f", true, true}, V::Download},
      {{"blob:https://example.com/7d5c2f0e", false, true}, V::Block},
      {{"blob:plumquill://localhost.evil.com/7d5c2f0e", false, false}, V::Block},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.request), c.verdict) << c.request.uri;
}

}  // namespace
}  // namespace plumquill::shell
