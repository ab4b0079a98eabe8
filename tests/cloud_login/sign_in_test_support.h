#pragma once
// Helpers of the sign-in tests: a browser-like raw client of the loopback listener and the
// start address as a browser follows it, a check that the port is free, settings that
// reach no backend, and the pending sign-in taken out of the state.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "cloud_login/cloud_login.h"
#include "cloud_login/login_state.h"
#include "cloud_login/loopback_socket.h"

namespace plumquill::cloud_login::testing {

// A TCP connection to 127.0.0.1:53682 (the connect completes in the listener's backlog,
// before anyone accepts it).
class LoopbackClient {
 public:
  LoopbackClient() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kLoopbackPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("could not connect to the sign-in port");
    }
  }

  void send(std::string_view bytes) const { send_all(socket_, bytes); }
  // Half-closes: the server sees the end of the request, and can still answer.
  void finish_sending() const { ::shutdown(socket_.fd(), SHUT_WR); }
  void close() { socket_.close(); }

  // Everything the server writes until it closes; what was read before an error (a reset
  // after unread request bytes) counts as everything.
  std::string read_all() const {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(socket_.fd(), buffer, sizeof buffer, 0);
      if (got <= 0) return bytes;
      bytes.append(buffer, std::size_t(got));
    }
  }

 private:
  Socket socket_;
};

// The path and query of a loopback URL ("http://127.0.0.1:53682/callback?..." gives
// "/callback?...").
inline std::string target_of(std::string_view url) {
  const std::string_view origin = "http://127.0.0.1:53682";
  if (!url.starts_with(origin)) throw std::runtime_error("not a loopback URL: " + std::string(url));
  return std::string(url.substr(origin.size()));
}

// A browser's GET of a loopback URL, with `headers` (each ending in CRLF).
inline std::string browser_request(std::string_view url, std::string_view headers = "") {
  return "GET " + target_of(url) + " HTTP/1.1\r\nHost: 127.0.0.1:53682\r\n" + std::string(headers) + "\r\n";
}

// What a browser makes of the start address's answer: where it goes next, and the cookie
// ("name=value") it keeps for the loopback origin.
struct StartAnswer {
  std::string raw;
  std::string location;
  std::string cookie;
};

// The value of header `name` in a raw answer (its first occurrence), or nothing.
inline std::string header_of(std::string_view raw, std::string_view name) {
  const std::string key = "\r\n" + std::string(name) + ": ";
  const auto at = raw.find(key);
  if (at == std::string_view::npos) return {};
  const auto start = at + key.size();
  return std::string(raw.substr(start, raw.find("\r\n", start) - start));
}

// Asks the start address as the browser does (the listener must be served meanwhile).
inline StartAnswer ask_start(std::string_view start_url) {
  LoopbackClient browser;
  browser.send(browser_request(start_url));
  StartAnswer answer;
  answer.raw = browser.read_all();
  answer.location = header_of(answer.raw, "Location");
  const std::string set_cookie = header_of(answer.raw, "Set-Cookie");
  answer.cookie = set_cookie.substr(0, set_cookie.find(';'));
  return answer;
}

inline bool sign_in_port_is_free() { return listen_on_loopback(kLoopbackPort).has_value(); }

// Settings whose URLs parse but lead nowhere: for tests that never reach the backend.
inline CloudLoginConfig offline_config() {
  CloudLoginConfig config;
  config.backend_url = "https://backend.example";
  config.callback_url = "https://notes.example/desktop-callback/";
  return config;
}

// The pending sign-in that `cloud_begin_login` stored, taken out as `cloud_finish_login` would.
inline PendingCloudLogin take_pending(CloudLoginState& state) {
  auto taken = state.pending.with([](std::optional<PendingCloudLogin>& pending) { return std::exchange(pending, {}); });
  if (!taken || !*taken) throw std::runtime_error("no pending sign-in");
  return std::move(**taken);
}

// A copy of the pending sign-in's two texts, leaving it stored.
struct PendingTexts {
  std::string code_verifier;
  std::string state;
};
inline std::optional<PendingTexts> peek_pending(CloudLoginState& state) {
  auto seen = state.pending.with([](std::optional<PendingCloudLogin>& pending) {
    return pending ? std::optional(PendingTexts{pending->code_verifier, pending->state}) : std::nullopt;
  });
  return seen ? *seen : std::nullopt;
}

}  // namespace plumquill::cloud_login::testing
