/*
 * Builds the address of a window's page and judges addresses by how they begin, ignoring ASCII
 * case. decide_navigation tries its rules in order, and what none of them takes is blocked.
 */
#include "shell/url_policy.h"

#include "base/text.h"

namespace plumquill::shell {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

bool is_web_url(std::string_view url) {
  return starts_with_ignoring_case(url, "http://") || starts_with_ignoring_case(url, "https://");
}

}  // namespace

std::string page_url(std::string_view label) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = std::string(kPageOrigin) + "/index.html?window=";
  // Unsigned, so a byte above 127 stays a valid table index: "é" in UTF-8 becomes "%C3%A9".
  for (const unsigned char c : label) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool is_page_origin(std::string_view uri) {
  if (!starts_with_ignoring_case(uri, kPageOrigin)) return false;
  if (uri.size() == kPageOrigin.size()) return true;
  const char next = uri[kPageOrigin.size()];
  return next == '/' || next == '?' || next == '#';
}

bool is_openable_url(std::string_view url) {
  return starts_with_ignoring_case(url, "mailto:") || starts_with_ignoring_case(url, "tel:") || is_web_url(url);
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
  constexpr std::string_view kBlob = "blob:";
  // Comes before the new-window rule, which would block a download opened that way.
  if (starts_with_ignoring_case(request.uri, kBlob) && is_page_origin(request.uri.substr(kBlob.size())))
    return NavigationVerdict::Download;
  // Even the page's own origin gets no second window.
  if (request.new_window) return is_web_url(request.uri) ? NavigationVerdict::OpenInBrowser : NavigationVerdict::Block;
  if (is_page_origin(request.uri) || request.uri == "about:blank" || request.uri == "about:srcdoc")
    return NavigationVerdict::Allow;
  // Without a click, a web address falls through to Block, so a script's redirect opens no
  // browser.
  if (request.link_clicked && is_web_url(request.uri)) return NavigationVerdict::OpenInBrowser;
  return NavigationVerdict::Block;
}

}  // namespace plumquill::shell
