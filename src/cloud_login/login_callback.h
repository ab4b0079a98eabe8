#pragma once
// The loopback HTTP server that receives the browser's answer to a sign-in: it answers the
// one-time start address once, believes only the answer that brings the cookie the start
// gave, ignores every other connection, and frees the pending sign-in's port when the real
// answer came, at the deadline, or when the start address was asked for twice.
#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"
#include "cloud_login/login_state.h"

namespace plumquill::cloud_login {

// What the browser brought back, with the verifier that proves it is ours.
struct LoginGrant {
  std::string code;
  std::string code_verifier;
};

// The cookie the start address gives the browser, for the loopback origin.
inline constexpr std::string_view kBrowserCookieName = "plumquill_sign_in";

// The exact bytes the browser's answer gets back (342 bytes).
extern const std::string_view kCallbackAnswer;

// Serves `pending`'s listener until the browser's answer, each connection read once within
// `read_timeout`, and answers the code and verifier, or the error text.
Result<LoginGrant> wait_for_login_callback(PendingCloudLogin pending, std::chrono::milliseconds read_timeout);

}  // namespace plumquill::cloud_login
