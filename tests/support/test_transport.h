#pragma once
// The test binary's side of the HTTP client's transport seam: defining
// `http::test_transport()` here lets tests send the product's connections to loopback
// stand-ins and trust a certificate authority made at test time. Include it in any test
// file that needs it; the definition is weak, so several files may include it.
#include <mutex>
#include <optional>
#include <utility>

#include "net/http_client.h"

namespace plumquill::testing {

struct TestTransportState {
  std::mutex mutex;
  std::optional<http::TestTransport> transport;
};

inline TestTransportState& test_transport_state() {
  static TestTransportState state;
  return state;
}

inline void set_test_transport(std::optional<http::TestTransport> transport) {
  auto& state = test_transport_state();
  std::lock_guard lock(state.mutex);
  state.transport = std::move(transport);
}

// Sets a transport for the life of one scope and puts the previous one back after.
class ScopedTestTransport {
 public:
  explicit ScopedTestTransport(http::TestTransport transport) {
    auto& state = test_transport_state();
    std::lock_guard lock(state.mutex);
    previous_ = std::exchange(state.transport, std::move(transport));
  }
  ~ScopedTestTransport() { set_test_transport(std::move(previous_)); }
  ScopedTestTransport(const ScopedTestTransport&) = delete;
  ScopedTestTransport& operator=(const ScopedTestTransport&) = delete;

 private:
  std::optional<http::TestTransport> previous_;
};

}  // namespace plumquill::testing

namespace plumquill::http {

[[gnu::weak]] std::optional<TestTransport> test_transport() {
  auto& state = testing::test_transport_state();
  std::lock_guard lock(state.mutex);
  return state.transport;
}

}  // namespace plumquill::http
