/*
 * Checks how a key's extension picks its content type, and how page files built into the test are
 * found and unpacked. The bytes go from test_page_assets through find_asset to decode_asset, and
 * are then compared with the file read_source loads from the source tree. Each test keeps its own
 * asset list in a local, so the list is alive while a found entry is in use.
 */
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace plumquill::shell {
std::vector<EmbeddedAsset> test_page_assets();  // tests/shell/page, embedded at build time
}

namespace plumquill::shell {
namespace {

std::string read_source(const std::string& relative) {
  // Binary mode keeps line ends as they are, since the comparison is byte for byte. A file that
  // cannot be opened reads as an empty string.
  std::ifstream in(std::string(PQ_SOURCE_DIR) + "/tests/shell/page" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ContentType, FollowsTheExtension) {
  // Matching is case-sensitive, so .HTML gets the fallback type, and the dot in /assets.d belongs
  // to a folder and starts no extension.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-BWMTMNtn.js", "text/javascript"},
      {"/assets/index-DoDRep5j.css", "text/css"},
      {"/icon.svg", "image/svg+xml"},
      {"/favicon.png", "image/png"},
      {"/data.json", "application/json"},
      {"/font.woff2", "font/woff2"},
      {"/index.HTML", "application/octet-stream"},
      {"/assets.d/noextension", "application/octet-stream"},
      {"/", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(EmbeddedAssets, KeysAreThePathsBelowTheFolderAndDecodeToTheFiles) {
  const auto assets = test_page_assets();
  ASSERT_EQ(assets.size(), 3u);
  for (const char* key : {"/index.html", "/assets/app.js", "/assets/style.css"}) {
    const EmbeddedAsset* asset = find_asset(assets, key);
    ASSERT_NE(asset, nullptr) << key;
    auto decoded = decode_asset(*asset);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, read_source(key)) << key;
  }
}

TEST(EmbeddedAssets, LookUpIsExact) {
  const auto assets = test_page_assets();
  for (const char* key : {"index.html", "/index.html/", "/INDEX.HTML", "/assets", "/assets/app.js?x", ""})
    EXPECT_EQ(find_asset(assets, key), nullptr) << key;
}

TEST(EmbeddedAssets, DamagedStreamsFailInsteadOfServingGarbage) {
  const auto assets = test_page_assets();
  const EmbeddedAsset& good = *find_asset(assets, "/index.html");
  // Keeps the key and data pointer but claims half the length, so the stream ends early.
  const EmbeddedAsset truncated{good.key, good.data, good.size / 2};
  EXPECT_EQ(decode_asset(truncated).error(), "asset /index.html: truncated brotli stream");
  const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(decode_asset({"/junk", junk, sizeof junk}));
}

}  // namespace
}  // namespace plumquill::shell
