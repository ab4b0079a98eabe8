#pragma once
// The sign-in's managed state: at most one pending sign-in, waiting for the browser.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "cloud_login/loopback_socket.h"

namespace plumquill::cloud_login {

// A sign-in that waits for the browser's answer. It owns its listener: wherever it is
// dropped, the listening socket closes and the port is free again.
struct PendingCloudLogin {
  std::string code_verifier;  // 72 letters and digits; the browser sees only its challenge
  std::string state;          // 32 letters and digits; the browser must bring it back
  // The browser is handed only the start address, which names `start_token` and is
  // answered once: with the way to `sign_in_url` and `browser_cookie`, without which the
  // answer from the web host is not believed. A command line every user of the computer can
  // read shows the start address, never the state or the code challenge.
  std::string start_token;     // 32 letters and digits
  std::string browser_cookie;  // 32 letters and digits
  std::string sign_in_url;
  Socket listener;  // 127.0.0.1:53682, listening
  // The browser's answer must have arrived by then; afterwards the sign-in is over.
  std::chrono::steady_clock::time_point answer_deadline;
};

// A value behind a lock that remembers a holder that threw while it held the lock: the
// value may be half-changed then, so every later use is refused ("poisoned").
template <class T>
class PoisonableLock {
 public:
  // Runs `use` on the value under the lock and answers its result, or nothing when the
  // lock is poisoned. An exception out of `use` poisons the lock and goes on to the caller.
  template <class F>
  std::optional<std::invoke_result_t<F, T&>> with(F&& use) {
    std::lock_guard guard(mutex_);
    if (poisoned_) return std::nullopt;
    try {
      return use(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

struct CloudLoginState {
  PoisonableLock<std::optional<PendingCloudLogin>> pending;
};

}  // namespace plumquill::cloud_login
