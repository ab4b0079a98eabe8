/*
 * Carries out an HTTP exchange as a loop of single libcurl transfers, following redirects itself
 * instead of leaving them to libcurl. send checks the request, sets the lasting options once on
 * one easy handle, then gives each round a fresh Hop that the header, body and progress callbacks
 * fill through their user pointer. After the transfer the flags in that Hop decide which ErrorKind
 * a failure becomes, or whether a Location starts another round with adjusted method, body and
 * headers. libcurl's global set-up has to come before the first URL or handle is made.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "base/text.h"
#include "base/url.h"
#include "tasks/tasks.h"

namespace plumquill::http {

namespace {

// These deleters let unique_ptr release libcurl's objects on every early return in parse_url and
// send.
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Copies one component out of the handle and frees libcurl's own copy. An absent part and a failed
// read both give none.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

// A parsed absolute URL, written back in its normal form.
struct Url {
  // Kept after parsing because a redirect's Location is resolved against it.
  UrlHandle handle;
  std::string text;
  std::string scheme;
  std::string origin;  // scheme://host:port, the port always written
};

// Parses `input`, relative to `base` when given. Fails for anything that is not an
// absolute URL with a host; the scheme is checked by the caller.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr) {
  UrlHandle handle(base ? curl_url_dup(base->handle.get()) : curl_url());
  if (!handle) return std::nullopt;
  const std::string stripped = strip_url_input(input);
  // c_str() below would end at an embedded NUL, so only the front of the input would be parsed.
  if (stripped.find('\0') != std::string::npos) return std::nullopt;
  // The flag lets schemes that libcurl doesn't speak through the parser, since judging the scheme
  // is left to send.
  if (curl_url_set(handle.get(), CURLUPART_URL, stripped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  auto host = url_part(handle.get(), CURLUPART_HOST);
  auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
  if (!host || host->empty() || !scheme) return std::nullopt;
  *host = ascii_lower(*host);
  // Written back before the URL is read out, so that text and origin both carry the lowercased
  // host and hosts differing only in case count as one origin.
  curl_url_set(handle.get(), CURLUPART_HOST, host->c_str(), 0);
  auto text = url_part(handle.get(), CURLUPART_URL);
  auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!text || !port) return std::nullopt;
  Url url{std::move(handle), std::move(*text), *scheme, *scheme + "://" + *host + ":" + *port};
  return url;
}

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// Other 3xx codes, such as 300 and 304, are ordinary responses here even when they carry a
// Location.
bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Decides which headers send drops when a redirect leaves the origin.
bool carries_credentials(std::string_view header_name) {
  return ascii_iequals(header_name, "Authorization") || ascii_iequals(header_name, "Cookie") ||
         ascii_iequals(header_name, "Proxy-Authorization");
}

// Keeps a header to one line on the wire. Blanks and colons are refused in the name but allowed in
// the value; CR, LF and NUL are refused in both.
bool header_is_clean(const Header& header) {
  if (header.name.empty()) return false;
  for (char c : header.name)
    if (c == ':' || c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0') return false;
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return header.value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

Error make_error(ErrorKind kind, std::string url, std::string detail = {}, int status = 0) {
  return Error{kind, std::move(url), status, std::move(detail)};
}

using Clock = std::chrono::steady_clock;

// What one request/response round of the exchange left behind.
struct Hop {
  Response response;
  // Separates a broken body from a missing answer: a failed transfer is reported as body only when
  // this is set.
  bool head_complete = false;
  // Set just before a callback aborts, because the write error libcurl then reports doesn't say
  // why.
  bool too_large = false;
  bool stalled = false;
  std::size_t max_body = 0;
  std::chrono::milliseconds stall_timeout{0};
  // No real total is -1, so the first progress call counts as movement and restarts the stall
  // clock.
  curl_off_t bytes_moved = -1;
  Clock::time_point last_move = Clock::now();
};

// Ends a transfer in which no byte has moved, either way, for the stall time, and the
// transfer of a task that is asked to stop.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& hop = *static_cast<Hop*>(user);
  // A non-zero return makes libcurl abort the transfer. stalled stays unset here, so a stopped
  // task is not described as a stall.
  if (task_stop_requested()) return 1;
  const auto now = Clock::now();
  // Both directions are summed, so a long upload counts as movement before any response has
  // arrived.
  if (down + up != hop.bytes_moved) {
    hop.bytes_moved = down + up;
    hop.last_move = now;
    return 0;
  }
  // libcurl goes on calling this while nothing moves, about once a second, which is how a silent
  // peer is noticed.
  if (now - hop.last_move < hop.stall_timeout) return 0;
  hop.stalled = true;
  return 1;
}

// libcurl calls this once for each header line, including the blank line that ends a head. The
// data has no terminating NUL, and returning anything but its length aborts the transfer, so
// accepted lines answer size * count.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim 1xx head, if any, is forgotten.
    hop.response.headers.clear();
    hop.response.reason.clear();
    hop.head_complete = false;
    const auto first_space = line.find(' ');
    if (first_space != std::string_view::npos) {
      // "HTTP/1.1 404 Not Found" gives "Not Found"; "HTTP/1.1 200" has no second space and leaves
      // the reason empty.
      const auto second_space = line.find(' ', first_space + 1);
      if (second_space != std::string_view::npos) hop.response.reason = std::string(line.substr(second_space + 1));
    }
    return size * count;
  }
  if (line.empty()) {
    hop.head_complete = true;  // an interim head is undone by the next status line
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    const std::string_view name = line.substr(0, colon);
    // A body announced as too large is refused before any of it is read; a length of any
    // number of digits is read without throwing, one past 64 bits counting as too large.
    if (ascii_iequals(name, "Content-Length") && value.size() > 0 &&
        std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
      std::uint64_t length = 0;
      const auto read = std::from_chars(value.data(), value.data() + value.size(), length);
      // On overflow from_chars leaves length at 0, so the error code has to be tested as well.
      // With the default limit of 67108864 bytes, exactly that length passes and 67108865 is
      // refused.
      if (read.ec == std::errc::result_out_of_range || length > hop.max_body) {
        hop.too_large = true;
        return 0;
      }
    }
    // Repeated names stay separate entries, so several Set-Cookie lines are all kept.
    hop.response.headers.push_back({std::string(name), std::string(value)});
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t length = size * count;
  // Catches bodies whose length was not announced, such as chunked ones. The test precedes the
  // append, so the stored body never passes the limit: with 8 of 10 bytes used, a piece of 2 is
  // taken and a piece of 3 is refused whole.
  if (hop.response.body.size() + length > hop.max_body) {
    hop.too_large = true;
    return 0;  // stops the transfer
  }
  hop.response.body.append(data, length);
  return length;
}

// send may be entered on several threads at once; call_once lets one of them do the global set-up
// while the others wait for it.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The options one exchange really runs with, plus routing and trust settings that callers cannot
// set through Options.
struct Transport {
  Options options;
  std::vector<std::string> connect_to;
  std::string ca_file;
};

// Works on a copy, so the caller's Options stay as they were; an override left unset keeps the
// caller's value.
Transport effective_transport(const Options& options) {
  Transport transport{options, {}, {}};
  // The function is declared weak: when no definition is linked in, its address is null and the
  // call is skipped.
  if (test_transport) {
    if (auto test = test_transport()) {
      transport.connect_to = test->connect_to;
      transport.ca_file = test->ca_file;
      if (test->connect_timeout) transport.options.connect_timeout = *test->connect_timeout;
      if (test->stall_timeout) transport.options.stall_timeout = *test->stall_timeout;
      if (test->exchange_timeout) transport.options.exchange_timeout = *test->exchange_timeout;
    }
  }
  return transport;
}

// Settings that hold for every round of one exchange.
void set_common_options(CURL* curl, const Transport& transport, curl_slist* connect_to, char* error_buffer) {
  // Keeps libcurl from using signals for its timeouts, which would not suit calls on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A redirect response has to come back to send, where origin, credentials and body are checked
  // before the next round.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // ignore *_proxy variables
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host being contacted, on top of the chain check
  // above.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transport.options.connect_timeout.count()));
  // libcurl calls the progress function only with this turned off; otherwise neither stalls nor
  // stop requests would be noticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  if (!transport.ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, transport.ca_file.c_str());
    // Without this a default certificate directory could still supply authorities beside the given
    // file.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  if (connect_to) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
}

}  // namespace

// The view points into headers, so it must not outlive this Response or a change to that list.
std::optional<std::string_view> Response::header(std::string_view name) const {
  for (const Header& h : headers)
    if (ascii_iequals(h.name, name)) return h.value;
  return std::nullopt;
}

std::string Error::text() const {
  std::string phrase;
  switch (kind) {
    case ErrorKind::builder: phrase = "builder error"; break;
    case ErrorKind::request: phrase = "error sending request"; break;
    case ErrorKind::redirect: phrase = "error following redirect"; break;
    case ErrorKind::body:
    case ErrorKind::body_too_large: return "error decoding response body";
  }
  if (!url.empty()) phrase += " for url (" + url + ")";
  return phrase;
}

// Runs rounds until one yields a final response or an error. url, method, headers and body are
// local values that a redirect rewrites for the next round, so the caller's request is never
// altered.
Result<Response, Error> send(const Request& request, const Options& options) {
  init_curl_once();
  auto url = parse_url(request.url);
  if (!url) return std::unexpected(make_error(ErrorKind::builder, {}));
  if (!is_http_scheme(url->scheme)) return std::unexpected(make_error(ErrorKind::builder, url->text));
  // Only capital ASCII letters pass, which keeps blanks and line breaks out of the request line;
  // "get" is refused.
  if (request.method.empty() || !std::ranges::all_of(request.method, [](char c) { return c >= 'A' && c <= 'Z'; }))
    return std::unexpected(make_error(ErrorKind::builder, url->text, "bad method"));
  if (!std::ranges::all_of(request.headers, header_is_clean))
    return std::unexpected(make_error(ErrorKind::builder, url->text, "bad header"));

  const Transport transport = effective_transport(options);
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::unexpected(make_error(ErrorKind::builder, url->text, "no libcurl handle"));
  // libcurl stores the pointer and not a copy, so this list is kept outside the loop for all
  // rounds.
  Slist connect_to;
  for (const std::string& entry : transport.connect_to)
    connect_to.reset(curl_slist_append(connect_to.release(), entry.c_str()));
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  set_common_options(curl.get(), transport, connect_to.get(), error_buffer.data());

  std::string method = request.method;
  std::vector<Header> headers = request.headers;
  std::string body = request.body;
  // One deadline covers the whole exchange, so a chain of redirects cannot claim the full time
  // again at each step.
  const Clock::time_point deadline = Clock::now() + transport.options.exchange_timeout;
  for (int redirects = 0;; ++redirects) {
    // Each round may take what is left of the exchange's time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // libcurl takes a timeout of 0 as no limit, so spent time has to be answered here. Rounding up
    // turns a remaining 0.4 ms into 1 ms.
    if (left.count() <= 0) return std::unexpected(make_error(ErrorKind::request, url->text, "out of time"));
    // If the first round of a 300 s exchange took 100 s, the second gets 200000 ms.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    // A new Hop each round keeps the headers, body and flags of a redirect response out of the
    // final one.
    Hop hop;
    hop.max_body = transport.options.max_body_bytes;
    hop.stall_timeout = transport.options.stall_timeout;
    // The previous round's Hop is gone, so all three callback pointers have to be renewed before
    // the transfer starts.
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &hop);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url->text.c_str());

    // Only what the caller set goes out: libcurl's own Content-Type and Expect are
    // suppressed by naming them empty.
    Slist header_list;
    bool has_accept = false, has_content_type = false;
    for (const Header& h : headers) {
      has_accept |= ascii_iequals(h.name, "Accept");
      has_content_type |= ascii_iequals(h.name, "Content-Type");
      // libcurl reads "Name:" with nothing after it as an order to leave that header out; "Name;"
      // is its form for sending an empty value.
      const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
      header_list.reset(curl_slist_append(header_list.release(), line.c_str()));
    }
    if (!has_accept) header_list.reset(curl_slist_append(header_list.release(), "Accept: */*"));
    if (!has_content_type) header_list.reset(curl_slist_append(header_list.release(), "Content-Type:"));
    // Otherwise libcurl may announce a large body with Expect: 100-continue and hold it back while
    // waiting for an answer.
    header_list.reset(curl_slist_append(header_list.release(), "Expect:"));
    // Only the pointer is stored, so header_list has to live until the transfer returns; the next
    // round sets its own.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, header_list.get());

    // The handle remembers the last round's options. Without this reset, a PUT answered with 303
    // would go out again as PUT instead of GET.
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 0L);
    // A GET that has a body takes the last branch, where it is set up like a POST and then
    // renamed.
    if (method == "GET" && body.empty()) {
      curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
      // Tells libcurl to expect no body, so it doesn't wait for the bytes that a HEAD response's
      // Content-Length mentions.
      curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      // libcurl does not copy the body, so it must stay unchanged until the transfer returns. The
      // explicit size above lets it contain NUL bytes.
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
      if (method != "POST") curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Clearing the first byte lets the code below tell whether this round left a message.
    error_buffer[0] = '\0';
    const CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    // Gives 0 when no status line arrived.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    hop.response.status = static_cast<int>(status);
    hop.response.url = url->text;
    const auto location = hop.response.header("Location");
    const bool redirecting = is_redirect(hop.response.status) && location.has_value();

    if (code != CURLE_OK) {
      // The stall flag goes first, because libcurl itself knows only that a callback aborted the
      // transfer.
      std::string detail = hop.stalled ? "stalled" : error_buffer[0] ? error_buffer.data() : curl_easy_strerror(code);
      // Has to precede the head_complete test: an oversized Content-Length aborts in the middle of
      // the head and would otherwise be reported as request.
      if (hop.too_large) return std::unexpected(make_error(ErrorKind::body_too_large, url->text, detail, hop.response.status));
      // A redirect whose own body breaks off has not produced the final response, so it falls
      // through to request.
      if (hop.head_complete && !redirecting)
        return std::unexpected(make_error(ErrorKind::body, url->text, detail, hop.response.status));
      return std::unexpected(make_error(ErrorKind::request, url->text, detail));
    }
    if (!redirecting) return std::move(hop.response);

    // A relative Location is resolved against this round's URL, not the one the caller gave.
    auto next = parse_url(*location, &*url);
    if (!next || !is_http_scheme(next->scheme))
      return std::unexpected(make_error(ErrorKind::redirect, url->text, "unusable Location"));
    // With a limit of 10, the tenth redirect sees 9 + 1 and passes, while the eleventh sees 10 + 1
    // and fails. A limit of 0 refuses the first.
    if (redirects + 1 > transport.options.max_redirects)
      return std::unexpected(make_error(ErrorKind::redirect, url->text, "too many redirects"));
    // The step from http up to https is allowed, but it changes the origin and so drops the
    // credentials.
    if (url->scheme == "https" && next->scheme == "http")
      return std::unexpected(make_error(ErrorKind::redirect, url->text, "redirect from https to http"));
    const bool same_origin = next->origin == url->origin;
    if (hop.response.status == 307 || hop.response.status == 308) {
      // The body may hold a secret: it is repeated only to the origin it was meant for.
      if (!same_origin && !body.empty())
        return std::unexpected(make_error(ErrorKind::redirect, url->text, "body would be repeated to another origin"));
    } else {
      // HEAD stays HEAD, since a GET would fetch a body the caller did not ask for.
      if (method != "HEAD") method = "GET";
      body.clear();
      // These headers describe the body just cleared; a leftover Content-Length would promise
      // bytes that never follow.
      std::erase_if(headers, [](const Header& h) {
        return ascii_iequals(h.name, "Content-Type") || ascii_iequals(h.name, "Content-Length") ||
               ascii_iequals(h.name, "Content-Encoding") || ascii_iequals(h.name, "Transfer-Encoding");
      });
    }
    // Erased from the working list, so the credentials stay gone even if a later redirect leads
    // back to the first origin.
    if (!same_origin) std::erase_if(headers, [](const Header& h) { return carries_credentials(h.name); });
    url = std::move(next);
  }
}

// The views refer to string literals and stay valid for the program's whole run. Unlisted codes
// such as 306 give none.
std::optional<std::string_view> canonical_reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return std::nullopt;
  }
}

// Takes the phrase from the table and not from the peer's status line, so a given code reads the
// same whoever sent it.
std::string status_text(int status) {
  return std::to_string(status) + " " + std::string(canonical_reason(status).value_or("<unknown status code>"));
}

}  // namespace plumquill::http
