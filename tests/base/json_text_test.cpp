// The JSON text the native side writes (answers, backup files) is byte for byte what
// nlohmann's replacing dump writes: stored backups and the page keep reading it the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"

namespace plumquill {
namespace {

std::string nlohmann_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::vector<Json> tricky_values() {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  return {
      nullptr,
      true,
      Json::object(),
      Json::array(),
      Json(std::string()),
      controls + "\x7f\"\\/",
      "한글 메모 \u00e9 \U0001F600 \u2028",
      std::string("cut \xe2\x82 and lone \x80 and \xff end"),  // invalid UTF-8: nlohmann's replacement
      std::string("\"quoted\" then \xc0\xaf"),
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      -0.0,
      3.5,
      1e300,
      0.1,
      Json::binary({1, 2, 3}),
      {{"z", 1}, {"a", {{"y", Json::array({1, "two", nullptr, false})}, {"b", Json::object()}}}, {"", "empty key"}},
      {{"key \"with\" escapes\n", std::string("value \xf4\x90\x80\x80")}},
  };
}

TEST(JsonText, IsNlohmannsDumpByteForByte) {
  for (const Json& value : tricky_values()) EXPECT_EQ(dump_json(value), nlohmann_text(value)) << nlohmann_text(value);
  OrderedJson record = {{"z", "first"}, {"a", 2}};
  EXPECT_EQ(dump_json(record), R"({"z":"first","a":2})") << "records keep their field order";
}

}  // namespace
}  // namespace plumquill
