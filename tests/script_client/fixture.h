#pragma once
// Script-client tests run the commands against the script web app stand-in, reached
// through the HTTP client's test transport; each test uses deployments of its own.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "base/result.h"
#include "script_client/commands.h"
#include "support/script_service.h"
#include "support/test_transport.h"

namespace plumquill::script_client {

using Command = Result<Json> (*)(const Json&);
using testing::ScriptServiceStandIn;

inline const ScriptServiceStandIn& stand_in() { return ScriptServiceStandIn::shared(); }

// "ok: <compact JSON>" or "error: <text>", so tables can show either outcome.
inline std::string outcome(const Result<Json>& result) {
  return result ? "ok: " + dump_json(*result) : "error: " + result.error();
}

class ScriptClientTest : public ::testing::Test {
 protected:
  // A deployment id no other test uses.
  static std::string deployment(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name() + "." + name;
  }
  static std::string url(const std::string& name) { return ScriptServiceStandIn::exec_url(deployment(name)); }
  static std::string path(const std::string& name) { return ScriptServiceStandIn::exec_path(deployment(name)); }

  // The bodies posted to one deployment, oldest first.
  static std::vector<std::string> posted(const std::string& name) {
    std::vector<std::string> bodies;
    for (const Json& r : stand_in().requests_to(path(name)))
      if (r["method"] == "POST") bodies.push_back(r["body"].get<std::string>());
    return bodies;
  }

  testing::ScopedTestTransport transport_{stand_in().transport()};
};

}  // namespace plumquill::script_client
