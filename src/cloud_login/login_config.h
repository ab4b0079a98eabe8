#pragma once
// Where a sign-in goes and how long it may wait. The program always uses the defaults,
// which come from the build settings; tests pass their own to reach loopback stand-ins.
#include <chrono>
#include <string>

#include "build_settings.h"
#include "net/http_client.h"

namespace plumquill::cloud_login {

struct CloudLoginConfig {
  std::string backend_url{build_settings::kBackendUrl};
  std::string backend_key{build_settings::kBackendKey};
  std::string callback_url{build_settings::kCallbackUrl};
  // From the start of a sign-in until the browser's answer has arrived. A sign-in nobody
  // finishes in that time is over, and its port is given back.
  std::chrono::milliseconds answer_timeout{std::chrono::minutes(10)};
  // Each connection to the listener must bring its request within this time.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(10)};
  // Bounds on each backend request.
  http::Options http;
};

}  // namespace plumquill::cloud_login
