#pragma once
// Which addresses a window may show, and which the system may open for the page.
#include <string>
#include <string_view>

namespace plumquill::shell {

inline constexpr std::string_view kPageScheme = "plumquill";
inline constexpr std::string_view kPageOrigin = "plumquill://localhost";

// "plumquill://localhost/index.html?window=<label>": the page of one window.
std::string page_url(std::string_view label);

// True for addresses served from the embedded page's own origin.
bool is_page_origin(std::string_view uri);

// The URL opener's scope: "mailto:", "tel:", "http://" and "https://" addresses.
bool is_openable_url(std::string_view url);

enum class NavigationVerdict { Allow, OpenInBrowser, Download, Block };

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;    // window.open, target="_blank"
  bool link_clicked = false;  // the user clicked a link
};

// A window stays on the embedded page: its own origin and empty frames load, the page's own
// blob addresses (its downloads) are saved as files, clicked web links and web pages asked
// for a new window go to the browser, the rest is blocked.
NavigationVerdict decide_navigation(const NavigationRequest& request);

}  // namespace plumquill::shell
