/*
 * Turns files into JSON entries with Base64 contents on a GLib worker thread, then passes the
 * finished array to a callback. A Reading travels with the GTask: the worker fills its array and
 * the completion callback moves it out, so the two threads use it in turn and need no lock. Both
 * the oversized and the loaded case build their entry through page_file.
 */
#include "shell/gtk/page_files.h"

#include <gio/gio.h>

#include <memory>

#include "base/base64.h"

namespace plumquill::shell::gtk {

namespace {

struct Reading {
  std::vector<std::string> paths;
  std::function<void(Json)> done;
  Json files = Json::array();
};

std::string mime_type_of(GFileInfo* info) {
  const char* content_type = g_file_info_get_content_type(info);
  g_autofree char* mime_type = content_type ? g_content_type_get_mime_type(content_type) : nullptr;
  return mime_type ? mime_type : "";
}

std::optional<Json> read_page_file(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GFileInfo) info = g_file_query_info(
      file, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE
            "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME,
      G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  // The query follows symbolic links, so a link to a regular file is accepted. Folders, pipes and
  // devices stop here, before a load that could block on them.
  if (!info || g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(g_file_info_get_size(info));
  const std::string name = g_file_info_get_display_name(info);
  // The limit is inclusive: 10485760 bytes are still loaded, 10485761 give an entry with the size
  // and null data.
  if (size > kMaxAttachmentBytes) return page_file(name, mime_type_of(info), size, std::nullopt);
  g_autofree char* bytes = nullptr;
  gsize length = 0;
  if (!g_file_load_contents(file, nullptr, &bytes, &length, nullptr, nullptr)) return std::nullopt;
  // The file can grow between the query and the load, so the loaded length is tested again and is
  // the size reported.
  if (length > kMaxAttachmentBytes) return page_file(name, mime_type_of(info), length, std::nullopt);
  return page_file(name, mime_type_of(info), length, std::string_view(bytes, length));
}

}  // namespace

// Null data means absent bytes only; an empty view still goes through base64_encode.
Json page_file(std::string_view name, std::string_view mime_type, std::uint64_t size,
               std::optional<std::string_view> bytes) {
  return {{"name", name},
          {"mimeType", mime_type},
          {"size", size},
          {"dataBase64", bytes ? Json(base64_encode(*bytes)) : Json(nullptr)}};
}

// One unusable URI rejects the whole list, even after valid paths were collected; a null or empty
// list also gives nullopt.
std::optional<std::vector<std::string>> local_file_paths(const char* const* uris) {
  std::vector<std::string> paths;
  for (; uris && *uris; ++uris) {
    g_autofree char* host = nullptr;
    g_autofree char* path = g_filename_from_uri(*uris, &host, nullptr);
    if (!path || (host && g_strcmp0(host, "localhost") != 0)) return std::nullopt;
    paths.emplace_back(path);
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

void read_page_files(std::vector<std::string> paths, std::function<void(Json files)> done) {
  // GTask delivers this callback in the main context that was the thread default where the task
  // was created, so the calling thread decides where done runs.
  GTask* task = g_task_new(nullptr, nullptr,
                           [](GObject*, GAsyncResult* result, gpointer) {
                             auto* reading = static_cast<Reading*>(g_task_get_task_data(G_TASK(result)));
                             reading->done(std::move(reading->files));
                           },
                           nullptr);
  g_task_set_task_data(task, new Reading{std::move(paths), std::move(done)},
                       [](gpointer reading) { delete static_cast<Reading*>(reading); });
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* reading = static_cast<Reading*>(data);
    for (const auto& path : reading->paths)
      if (auto file = read_page_file(path)) reading->files.push_back(std::move(*file));
    g_task_return_boolean(task, TRUE);
  });
  // Drops only the creator's reference; the running task holds its own, and Reading is deleted
  // with the task.
  g_object_unref(task);
}

}  // namespace plumquill::shell::gtk
