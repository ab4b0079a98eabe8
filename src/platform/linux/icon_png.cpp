/*
 * Checks that the pixels fill a square RGBA image, encodes them as a PNG in memory and only then
 * replaces the file, so a failed encoding leaves an older icon untouched.
 */
#include "platform/linux/icon_png.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <string_view>

#include "storage/files.h"

namespace plumquill::platform {

Status save_icon_png(const std::vector<unsigned char>& rgba, int size, const std::filesystem::path& file) {
  // Widening size first keeps the product out of int arithmetic, where a large size would
  // overflow.
  if (size <= 0 || rgba.size() != static_cast<std::size_t>(size) * size * 4) return fail("the icon is not a square RGBA image");
  // The pixbuf borrows the pixels without copying, so rgba must outlive it.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr);
  GError* error = nullptr;
  gchar* png = nullptr;
  gsize length = 0;
  const bool encoded = gdk_pixbuf_save_to_buffer(pixbuf, &png, &length, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!encoded) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot make the icon a PNG: " + text);
  }
  // The length is passed because PNG data contains zero bytes.
  auto written = storage::replace_file(file, std::string_view(png, length));
  g_free(png);
  if (!written) return fail("cannot write " + file.string() + ": " + written.error());
  return {};
}

}  // namespace plumquill::platform
