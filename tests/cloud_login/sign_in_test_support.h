#pragma once
// Helpers of the sign-in tests: a browser-like raw client of the loopback listener, a
// check that the port is free, settings that reach no backend, and the pending sign-in
// taken out of the state.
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
