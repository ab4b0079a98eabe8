#include "platform/linux/icon_png.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <system_error>

namespace plumquill::platform {

Status save_icon_png(const std::vector<unsigned char>& rgba, int size, const std::filesystem::path& file) {
  if (size <= 0 || rgba.size() != static_cast<std::size_t>(size) * size * 4) return fail("the icon is not a square RGBA image");
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail("cannot create " + file.parent_path().string() + ": " + ec.message());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr);
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot write " + file.string() + ": " + text);
  }
  return {};
}

}  // namespace plumquill::platform
