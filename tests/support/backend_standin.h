#pragma once
// The cloud backend stand-in (tests/standins/backend.mjs) on a loopback port, with its
// control requests: queue a scripted reply for a route, read the requests it saw, reset.
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.h"
#include "net/http_client.h"
#include "support/standin_process.h"

namespace plumquill::testing {

class BackendStandIn {
 public:
  static constexpr const char* kKey = "test-publishable-key";

  BackendStandIn() : process_("backend.mjs", {"--key", kKey}) {}

  int port() const { return process_.ready()["port"].get<int>(); }
  // The base URL, "http://127.0.0.1:PORT".
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }

  // The next answer of `route` ("authorize", "desktop-callback", "token-pkce",
  // "token-refresh", "user") is `reply` instead of the normal one.
  void script(std::string_view route, const Json& reply) const {
    control("POST", "/__standin/script", Json{{"route", route}, {"reply", reply}});
  }
  // Every request the stand-in has seen since the last reset, oldest first.
  Json requests() const { return control("GET", "/__standin/requests", nullptr); }
  // The requests of one route.
  Json requests(std::string_view route) const {
    Json matching = Json::array();
    for (const Json& request : requests()) {
      if (request["route"] == route) matching.push_back(request);
    }
    return matching;
  }
  void reset() const { control("POST", "/__standin/reset", Json::object()); }

 private:
  Json control(std::string method, std::string_view path, const Json& body) const {
    http::Request request{.method = std::move(method), .url = url() + std::string(path)};
    if (!body.is_null()) {
      request.headers.push_back({"Content-Type", "application/json"});
      request.body = dump_json(body);
    }
    auto response = http::send(request);
    if (!response || response->status != 200) throw std::runtime_error("backend stand-in control failed");
    auto parsed = parse_json(response->body);
    if (!parsed) throw std::runtime_error("backend stand-in answered no JSON");
    return *parsed;
  }

  StandInProcess process_;
};

}  // namespace plumquill::testing
