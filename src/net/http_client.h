#pragma once
// One blocking HTTP/1.1 exchange over libcurl: a request goes out, redirects are
// followed by our own rules, and the final response comes back whole, or one error.
//
// Each call makes its own connection and keeps nothing afterwards, so any number of
// calls may run at once on different threads. Only http and https are spoken; TLS
// peers are verified against the system's root certificates; proxy settings in the
// environment are ignored. Nothing is logged, and request bodies go nowhere but the peer.
// An exchange inside a task (tasks/tasks.h) ends early when the task is asked to stop.
//
// Redirects (301, 302, 303, 307, 308 with a Location): 301/302/303 continue as a GET
// without body; 307/308 repeat the method and body, but only to the same origin;
// never from https to http; at most `Options::max_redirects` in a row. Credentials
// headers (Authorization, Cookie, Proxy-Authorization) are dropped when the origin
// changes. A redirect status without a Location is an ordinary response.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plumquill::http {

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

struct Request {
  std::string method = "GET";
  std::string url;
  // Sent as given. The client adds only "Accept: */*" (unless one is given) and, for a
  // body, its Content-Length; it never adds a Content-Type of its own.
  std::vector<Header> headers;
  std::string body;
};

struct Response {
  int status = 0;
  std::string reason;           // as the peer wrote it on its status line; may be empty
  std::vector<Header> headers;  // of the final response, in arrival order
  std::string body;
  std::string url;  // the URL that gave this response, after redirects

  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
};

enum class ErrorKind {
  builder,         // the request can't be made: a URL that doesn't parse, another scheme, a bad header
  request,         // no connection, a TLS failure, or the exchange broke off or stalled before a response head
  redirect,        // more redirects than allowed, or one that may not be followed
  body,            // the response head arrived, but its body broke off or stalled
  body_too_large,  // the body grew past `Options::max_body_bytes`; the transfer was stopped
};

struct Error {
  ErrorKind kind = ErrorKind::request;
  std::string url;     // the URL the failure belongs to; empty when none could be parsed
  int status = 0;      // for the two body kinds: the status of the response whose body failed
  std::string detail;  // libcurl's own words, for a developer's eyes; not part of `text()`

  // The client's short phrase, with " for url (…)" when the failure belongs to a URL:
  // "builder error", "error sending request for url (https://host/)",
  // "error following redirect for url (…)"; both body kinds read
  // "error decoding response body", without the URL.
  std::string text() const;
};

struct Options {
  // Bounded waits: connecting (name lookup and TLS included) may take this long...
  std::chrono::milliseconds connect_timeout{30'000};
  // ...and once connected, a transfer that moves no byte for this long fails: before a
  // response head as `request`, after it as `body`.
  std::chrono::milliseconds stall_timeout{120'000};
  // The whole exchange, redirects included, ends after this long whatever still trickles
  // in, failing the way a stall does. Five minutes carry the largest attachment (about
  // 14 MB as base64) even over a slow line.
  std::chrono::milliseconds exchange_timeout{300'000};
  std::size_t max_body_bytes = std::size_t{64} << 20;
  int max_redirects = 10;
};

Result<Response, Error> send(const Request& request, const Options& options = {});

// The registry's reason phrase for a status code, in the spelling our peers' clients
// use (203 "Non Authoritative Information", 413 "Payload Too Large", ...); none for a
// code outside the 62 known ones.
std::optional<std::string_view> canonical_reason(int status);
// "404 Not Found"; "299 <unknown status code>".
std::string status_text(int status);

// Where connections really go and whom TLS trusts, for tests only: a test binary
// defines `test_transport()` (tests/support/test_transport.h) to send a product URL's
// connections to a loopback stand-in holding a certificate made at test time. The
// program defines none, so nothing outside its code can steer its traffic. TLS
// verification stays on either way.
struct TestTransport {
  std::vector<std::string> connect_to;  // libcurl's "HOST:PORT:CONNECT-HOST:CONNECT-PORT"
  std::string ca_file;                  // PEM authorities trusted in place of the system's
  std::optional<std::chrono::milliseconds> connect_timeout;  // override of Options
  std::optional<std::chrono::milliseconds> stall_timeout;    // override of Options
  std::optional<std::chrono::milliseconds> exchange_timeout; // override of Options
};
[[gnu::weak]] std::optional<TestTransport> test_transport();

}  // namespace plumquill::http
