// plumquill-e2e's entry point: the program's own, plus `--test-transport=<file>`, which sends
// the HTTP client's connections for the hosts the file names to loopback stand-ins and trusts
// their test authority in place of the system's. TLS verification stays on. The file is JSON:
//   {"connectTo": ["script.google.com:443:127.0.0.1:40123", ...], "caFile": "/tmp/.../ca.pem"}
// The product's entry point (src/main.cpp) has no such flag and defines no transport, so
// nothing outside its code can steer its traffic.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/run.h"
#include "net/http_client.h"

namespace plumquill::http {

namespace {
// Set once before the program starts its threads, only read afterwards.
std::optional<TestTransport> e2e_transport;
}  // namespace

std::optional<TestTransport> test_transport() { return e2e_transport; }

}  // namespace plumquill::http

namespace {

constexpr std::string_view kFlag = "--test-transport=";

std::optional<plumquill::http::TestTransport> read_transport(const std::string& path) {
  std::ifstream file(path);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto json = plumquill::parse_json(text);
  if (!file || !json || !json->is_object()) return std::nullopt;
  plumquill::http::TestTransport transport;
  try {
    transport.connect_to = json->at("connectTo").get<std::vector<std::string>>();
    transport.ca_file = json->at("caFile").get<std::string>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return transport;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  for (const std::string& arg : args) {
    if (!arg.starts_with(kFlag)) continue;
    plumquill::http::e2e_transport = read_transport(arg.substr(kFlag.size()));
    if (!plumquill::http::e2e_transport) {
      std::cerr << "plumquill-e2e: unreadable test transport " << arg.substr(kFlag.size()) << "\n";
      return 2;
    }
  }
  return plumquill::core::run(args);
}
