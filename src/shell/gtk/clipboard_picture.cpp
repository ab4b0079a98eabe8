/*
 * Reads the clipboard in two asynchronous steps: the offered types first, then the contents of the
 * one picked. The caller's callback travels through both as a heap pointer, and the step that ends
 * the chain takes ownership, runs it once and frees it.
 */
#include "shell/gtk/clipboard_picture.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "shell/gtk/page_files.h"

namespace plumquill::shell::gtk {

namespace {

using Done = std::function<void(Json)>;

// PNG first, then the first other picture type the clipboard's owner offers.
GdkAtom picture_target(const GdkAtom* targets, gint count) {
  GdkAtom png = gdk_atom_intern_static_string("image/png");
  GdkAtom other = GDK_NONE;
  for (gint i = 0; i < count; ++i) {
    if (targets[i] == png) return png;
    g_autofree char* name = gdk_atom_name(targets[i]);
    // The search goes on after a match, since PNG may come later: for image/bmp, image/png the
    // answer is image/png.
    if (other == GDK_NONE && g_str_has_prefix(name, "image/")) other = targets[i];
  }
  return other;
}

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer pending) {
  std::unique_ptr<Done> done(static_cast<Done*>(pending));
  const gint length = gtk_selection_data_get_length(data);
  // The length is negative when the contents could not be fetched; an empty picture counts as none
  // too.
  if (length <= 0) return (*done)(Json(nullptr));
  g_autofree char* mime_type = gdk_atom_name(gtk_selection_data_get_target(data));
  const std::string type = mime_type;
  const std::string subtype = type.substr(type.find('/') + 1);
  // A suffix after a plus sign is dropped: image/svg+xml is named image.svg.
  const std::string name = "image." + subtype.substr(0, subtype.find('+'));
  const auto size = static_cast<std::uint64_t>(length);
  const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
  (*done)(page_file(name, type, size,
                    size > kMaxAttachmentBytes ? std::nullopt : std::optional<std::string_view>({bytes, size})));
}

void on_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer pending) {
  const GdkAtom target = picture_target(targets, count);
  if (target == GDK_NONE) {
    std::unique_ptr<Done> done(static_cast<Done*>(pending));
    return (*done)(Json(nullptr));
  }
  gtk_clipboard_request_contents(clipboard, target, on_contents, pending);
}

}  // namespace

void read_clipboard_picture(std::function<void(Json picture)> done) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, on_targets, new Done(std::move(done)));
}

}  // namespace plumquill::shell::gtk
