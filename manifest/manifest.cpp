/*
 * Builds the window list and draws the icon in code, then joins both with the caller's assets in
 * one manifest. The windows are appended in a fixed order through one small helper, and the icon
 * is computed pixel by pixel into an RGBA buffer. Its side length stands both in the drawing code
 * and in the manifest, and the two must agree.
 */
#include "manifest/manifest.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace plumquill::manifest {

namespace {

shell::WindowConfig window(std::string label, std::string title, double width, double height,
                           std::optional<double> min_width, std::optional<double> min_height, bool drops_to_shell) {
  return {std::move(label), std::move(title), width, height, min_width, min_height, false, drops_to_shell};
}

}  // namespace

std::vector<shell::WindowConfig> window_configs() {
  std::vector<shell::WindowConfig> out;
  out.push_back(window("main", "빠른 메모", 360, 360, 160, 120, false));
  // front() is the main window, the only one given create = true here.
  out.front().create = true;
  for (int i = 2; i <= 9; ++i) out.push_back(window("quick-" + std::to_string(i), "미분류", 360, 360, 160, 120, true));
  for (int i = 1; i <= 3; ++i)
    out.push_back(window("banner-" + std::to_string(i), "수업 배너 " + std::to_string(i), 420, 120, 200, 70, true));
  out.push_back(window("viewer", "전체 메모", 520, 620, 400, 420, true));
  out.push_back(window("board", "토반-릴 전체 보기", 1280, 760, 800, 520, false));
  // Titles count from 0 and labels from 1, so category-4 takes category_titles[3].
  const char* category_titles[] = {"해야할 일", "카테고리 2", "카테고리 3", "업무포털", "쿨 메시지",
                                   "카테고리 6", "학급 전달", "수학",       "카테고리 9"};
  // Category 1 stands outside the loop because "unclassified" comes between it and category 2 in
  // the list.
  out.push_back(window("category-1", category_titles[0], 460, 560, std::nullopt, std::nullopt, false));
  out.push_back(window("unclassified", "미분류", 420, 600, std::nullopt, std::nullopt, false));
  for (int i = 2; i <= 9; ++i)
    out.push_back(window("category-" + std::to_string(i), category_titles[i - 1], 460, 560, std::nullopt,
                         std::nullopt, false));
  return out;
}

std::vector<unsigned char> default_icon_rgba() {
  // A plum-coloured round tile with a white note sheet and a quill stroke.
  constexpr int n = 32;
  // All zeros means transparent, so the pixels skipped outside the circle need no writing.
  std::vector<unsigned char> px(n * n * 4, 0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      unsigned char* p = &px[(y * n + x) * 4];
      double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > 15.5) continue;
      // Alpha fades over the last pixel of the radius: full up to 14.5 from the centre, zero at
      // 15.5. Pixel (30, 16) lies about 14.51 away and gets 252.
      double edge = std::clamp(15.5 - d, 0.0, 1.0);
      bool sheet = x >= 9 && x <= 22 && y >= 8 && y <= 24;
      bool line = sheet && (y == 12 || y == 16 || y == 20) && x >= 11 && x <= 20;
      // Holds only where x + y is 32, a one-pixel diagonal from (14, 18) up to (25, 7). It is
      // tested first below, so it covers both the sheet and its lines.
      bool quill = std::abs((x - 8) - (24 - y)) <= 0 && x >= 14 && x <= 25;
      if (quill) {
        p[0] = 0xf5, p[1] = 0xc5, p[2] = 0x42;
      } else if (line) {
        p[0] = 0x8e, p[1] = 0x45, p[2] = 0x85;
      } else if (sheet) {
        p[0] = p[1] = p[2] = 0xff;
      } else {
        p[0] = 0x8e, p[1] = 0x45, p[2] = 0x85;
      }
      p[3] = static_cast<unsigned char>(255 * edge);
    }
  }
  return px;
}

shell::Manifest build_app_context(std::vector<shell::EmbeddedAsset> assets) {
  shell::Manifest m;
  m.version = kVersion;
  m.identifier = kIdentifier;
  m.windows = window_configs();
  m.assets = std::move(assets);
  m.default_icon_rgba = default_icon_rgba();
  m.default_icon_size = 32;
  return m;
}

}  // namespace plumquill::manifest
