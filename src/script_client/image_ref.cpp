/*
 * Converts attachment references between JSON and ImageRef. Reading hands one table of fields to
 * the shared record reader, and the list reader applies that same function to each element;
 * writing builds the object by hand, so a new field has to be added on both sides.
 */
#include "script_client/image_ref.h"

#include <array>

#include "base/value_reader.h"

namespace plumquill::script_client {

Result<ImageRef> image_ref_from_json(const Json& value) {
  ImageRef ref;
  // References given as arrays are matched by position, so reordering this table changes what such
  // input means.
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

OrderedJson image_ref_to_json(const ImageRef& ref) {
  return {{"localId", ref.local_id}, {"driveFileId", ref.drive_file_id}, {"mimeType", ref.mime_type},
          {"name", ref.name},        {"kind", ref.kind},                 {"size", ref.size}};
}

}  // namespace plumquill::script_client
