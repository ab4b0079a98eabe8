#include "storage/attachments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/base64.h"
#include "base/json.h"
#include "base/text.h"
#include "storage/commands.h"
#include "storage/files.h"
#include "storage/messages.h"
#include "storage/notes_folder.h"

namespace plumquill::storage {

namespace fs = std::filesystem;

namespace {

bool is_id_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Removes a file; one that isn't there (nor its folder) is no failure.
Status remove_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return {};
  return fail(os_error_text(errno));
}

// Follows one JSON value through its events and keeps the media type it names. Any
// event that breaks the format stops the parse.
class MetaReader : public Json::json_sax_t {
 public:
  std::optional<std::string> mime_type;

  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr); }
  bool number_integer(number_integer_t) override { return value(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
  bool string(string_t& text) override { return value(&text); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Top::object); }
  bool start_array(std::size_t) override { return open(Top::array); }
  bool end_object() override { return --depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool key(string_t& name) override {
    if (depth_ == 1) at_mime_type_ = name == "mimeType";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Top { none, object, array };

  bool open(Top kind) {
    if (!value(nullptr)) return false;
    if (depth_ == 0) top_ = kind;
    ++depth_;
    return true;
  }

  // A value begins: a scalar, or an object or array about to open.
  bool value(const std::string* text) {
    // Only the members of the outermost object or array count; a lone scalar names nothing.
    if (depth_ != 1) return true;
    if (top_ == Top::object) {
      if (!at_mime_type_) return true;
      if (mime_type || !text) return false;  // named twice, or not a string
      mime_type = *text;
      return true;
    }
    if (mime_type || !text) return false;  // more than one element, or not a string
    mime_type = *text;
    return true;
  }

  Top top_ = Top::none;
  int depth_ = 0;
  bool at_mime_type_ = false;
};

std::string media_type_of_stored(const fs::path& meta_path) {
  auto bytes = read_own_file(meta_path);
  if (!bytes) return std::string(kDefaultMediaType);
  auto meta = parse_local_attachment_meta(*bytes);
  if (!meta || trim_white_space(meta->mime_type).empty()) return std::string(kDefaultMediaType);
  return std::move(meta->mime_type);
}

}  // namespace

Result<fs::path> attachments_dir() { return notes_subfolder("attachments"); }

Status check_attachment_id(std::string_view id) {
  if (id.empty() || id.size() > 200) return fail(std::string(messages::kAttachmentIdInvalid));
  for (char c : id)
    if (!is_id_byte(c)) return fail(std::string(messages::kAttachmentIdInvalid));
  return {};
}

std::string normalize_media_type(std::string_view mime_type) {
  std::string_view trimmed = trim_white_space(mime_type);
  if (trimmed.empty()) trimmed = kDefaultMediaType;
  return std::string(first_code_points(trimmed, kMaxMediaTypeChars));
}

Status write_file_once(const fs::path& target, std::string_view bytes) {
  if (target.relative_path().empty()) return fail(std::string(messages::kNoParentFolder));
  // What another user put at the name is no file of ours: it makes way for ours.
  if (struct stat entry {}; ::lstat(target.c_str(), &entry) == 0) {
    if (is_own_entry(entry)) return {};
    if (auto aside = set_aside_foreign(target); !aside) return fail(aside.error());
  }
  const fs::path folder = target.parent_path();
  if (auto made = create_folders(folder); !made) return made;
  const fs::path temp = folder / (".attachment-" + std::to_string(static_cast<std::uint32_t>(::getpid())) + "-" +
                                  std::to_string(next_file_number()) + ".tmp");
  if (auto written = write_temp_file(temp, bytes); !written) return written;
  // Another save of the same id may have finished meanwhile; its file is as good as ours.
  if (path_exists(target)) {
    ::unlink(temp.c_str());
    return {};
  }
  return commit_temp_file(temp, target);
}

std::optional<LocalAttachmentMeta> parse_local_attachment_meta(std::string_view bytes) {
  // The parser would skip a byte-order mark silently; a metadata file never has one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  MetaReader reader;
  if (!Json::sax_parse(bytes, &reader) || !reader.mime_type) return std::nullopt;
  return LocalAttachmentMeta{std::move(*reader.mime_type)};
}

Status save_local_attachment(const std::string& id, const std::string& mime_type, const std::string& data_base64) {
  auto folder = attachments_dir();
  if (!folder) return std::unexpected(folder.error());
  if (auto checked = check_attachment_id(id); !checked) return checked;
  auto data = base64_decode_strict(data_base64);
  if (!data) return fail(std::string(messages::kAttachmentDataInvalid));
  if (data->empty()) return fail(std::string(messages::kAttachmentEmpty));
  if (data->size() > kMaxAttachmentBytes) return fail(std::string(messages::kAttachmentTooLarge));
  const std::string meta = dump_json(OrderedJson{{"mimeType", normalize_media_type(mime_type)}});
  if (auto written = write_file_once(*folder / (id + ".bin"), *data); !written) return written;
  return write_file_once(*folder / (id + ".json"), meta);
}

Result<OrderedJson> load_local_attachment(const std::string& id) {
  auto folder = attachments_dir();
  if (!folder) return std::unexpected(folder.error());
  if (auto checked = check_attachment_id(id); !checked) return std::unexpected(checked.error());
  const fs::path data_path = *folder / (id + ".bin");
  if (!path_exists(data_path)) return OrderedJson(nullptr);
  auto data = read_own_file(data_path, kMaxAttachmentBytes);
  if (!data) return std::unexpected(data.error());
  if (data->empty() || data->size() > kMaxAttachmentBytes) return fail(std::string(messages::kStoredAttachmentInvalid));
  OrderedJson reply = OrderedJson::object();
  reply["mimeType"] = media_type_of_stored(*folder / (id + ".json"));
  reply["dataBase64"] = base64_encode(*data);
  return reply;
}

Status delete_local_attachment(const std::string& id) {
  auto folder = attachments_dir();
  if (!folder) return std::unexpected(folder.error());
  if (auto checked = check_attachment_id(id); !checked) return checked;
  if (auto removed = remove_if_present(*folder / (id + ".bin")); !removed) return removed;
  return remove_if_present(*folder / (id + ".json"));
}

}  // namespace plumquill::storage
