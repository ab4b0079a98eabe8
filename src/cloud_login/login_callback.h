#pragma once
// The one-shot HTTP server that receives the browser's answer to a sign-in: one
// connection, one read, a fixed page back, and the pending sign-in's port freed on every
// path.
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

// The exact bytes every browser request that could be read as one gets back (342 bytes).
extern const std::string_view kCallbackAnswer;

// Serves one connection on `pending`'s listener, accepted before its answer deadline and
// read within `read_timeout`, and answers the code and verifier, or the error text.
Result<LoginGrant> wait_for_login_callback(PendingCloudLogin pending, std::chrono::milliseconds read_timeout);

}  // namespace plumquill::cloud_login
