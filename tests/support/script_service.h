#pragma once
// The script web app stand-in (tests/standins/script_service.mjs) over https with a
// test-time certificate, reached through the HTTP client's test transport: the
// product's Apps Script host names connect to its loopback ports.
#include <memory>
#include <string>

#include "base/json.h"
#include "net/http_client.h"
#include "support/standin_process.h"
#include "support/test_tls.h"

namespace plumquill::testing {

class ScriptServiceStandIn {
 public:
  static constexpr const char* kToken = "stand-in-token-0123456789abcdef0123";
  static constexpr const char* kPrefix = "https://script.google.com/macros/s/";

  // One stand-in per test binary, started on first use.
  static ScriptServiceStandIn& shared() {
    static ScriptServiceStandIn stand_in;
    return stand_in;
  }

  static std::string exec_url(const std::string& deployment) { return kPrefix + deployment + "/exec"; }
  static std::string exec_path(const std::string& deployment) { return "/macros/s/" + deployment + "/exec"; }

  int web_port() const { return process_->ready()["web"].get<int>(); }
  int echo_port() const { return process_->ready()["echo"].get<int>(); }
  int control_port() const { return process_->ready()["control"].get<int>(); }

  // script.google.com and other.test reach the web listener, script.googleusercontent.com
  // the echo listener; wrong.example reaches the web listener too, whose certificate
  // does not name it. The test authority is trusted.
  http::TestTransport transport() const {
    const std::string web = std::to_string(web_port()), echo = std::to_string(echo_port());
    return http::TestTransport{
        {"script.google.com:443:127.0.0.1:" + web, "other.test:443:127.0.0.1:" + web,
         "wrong.example:443:127.0.0.1:" + web, "script.googleusercontent.com:443:127.0.0.1:" + echo},
        TestCertificates::get().ca_file(),
        std::nullopt,
        std::nullopt};
  }

  // Control requests go over plain loopback http, outside any test transport.
  Json control(const std::string& method, const std::string& path, const Json& body = nullptr) const {
    http::Request request{method, "http://127.0.0.1:" + std::to_string(control_port()) + path, {}, {}};
    if (!body.is_null()) {
      request.headers.push_back({"Content-Type", "application/json"});
      request.body = dump_json(body);
    }
    auto response = http::send(request);
    if (!response) throw std::runtime_error("stand-in control failed: " + response.error().text());
    auto value = parse_json(response->body);
    if (!value) throw std::runtime_error("stand-in control answered no JSON");
    return *value;
  }

  void add_rules(const std::string& path, Json rules) const {
    control("POST", "/rules", Json{{"path", path}, {"rules", std::move(rules)}});
  }
  void release(const std::string& name) const { control("POST", "/release", Json{{"name", name}}); }
  Json requests() const { return control("GET", "/requests"); }
  // The requests that reached one path, oldest first.
  Json requests_to(const std::string& path) const {
    Json out = Json::array();
    for (const Json& r : requests())
      if (r["path"].get<std::string>().starts_with(path)) out.push_back(r);
    return out;
  }
  Json state(const std::string& deployment) const { return control("GET", "/state?deployment=" + deployment); }

 private:
  ScriptServiceStandIn()
      : process_(std::make_unique<StandInProcess>(
            "script_service.mjs",
            std::vector<std::string>{"--cert", TestCertificates::get().cert_file(), "--key",
                                     TestCertificates::get().key_file(), "--token", kToken, "--echo-origin",
                                     "https://script.googleusercontent.com"})) {}

  std::unique_ptr<StandInProcess> process_;
};

}  // namespace plumquill::testing
