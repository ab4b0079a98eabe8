#include "script_client/image_ref.h"

#include <array>

#include "base/value_reader.h"
#include "script_client/json_writer.h"

namespace plumquill::script_client {

Result<ImageRef> image_ref_from_json(const Json& value) {
  ImageRef ref;
  const std::array fields{
      record_field("localId", ref.local_id, read_text),
      record_field("driveFileId", ref.drive_file_id, read_text),
      record_field("mimeType", ref.mime_type, read_text),
      record_field("name", ref.name, read_text),
      optional_record_field("kind", ref.kind, read_text, std::string()),
      optional_record_field("size", ref.size, read_u64, std::uint64_t{0}),
  };
  if (auto read = read_record(value, "ImageRef", fields); !read) return std::unexpected(std::move(read.error()));
  return ref;
}

Result<std::vector<ImageRef>> image_refs_from_json(const Json& value) {
  return read_list<ImageRef>(value, image_ref_from_json);
}

void append_image_ref(std::string& out, const ImageRef& ref) {
  JsonObjectWriter(out)
      .text("localId", ref.local_id)
      .text("driveFileId", ref.drive_file_id)
      .text("mimeType", ref.mime_type)
      .text("name", ref.name)
      .text("kind", ref.kind)
      .unsigned_integer("size", ref.size);
}

}  // namespace plumquill::script_client
