#include "script_client/requests.h"

#include "base/text.h"
#include "script_client/json_writer.h"

namespace plumquill::script_client {

namespace {

void write_image_refs(JsonObjectWriter& writer, std::span<const ImageRef> refs) {
  writer.array("imageRefs", refs, append_image_ref);
}

}  // namespace

std::string encode_script_list_request(const ScriptListRequest& r) {
  std::string body;
  JsonObjectWriter(body)
      .text("action", r.action)
      .text("token", r.token)
      .text("category", r.category)
      .boolean("includeArchived", r.include_archived)
      .boolean("archivedOnly", r.archived_only);
  return body;
}

std::string encode_script_save_request(const ScriptSaveRequest& r) {
  std::string body;
  {
    JsonObjectWriter writer(body);
    writer.text("action", r.action)
        .text("token", r.token)
        .text("category", r.category)
        .text("content", r.content)
        .text("tags", r.tags)
        .boolean("pinned", r.pinned);
    write_image_refs(writer, r.image_refs);
    writer.value("textStyle", r.text_style);
  }
  return body;
}

std::string encode_script_id_request(const ScriptIdRequest& r) {
  std::string body;
  JsonObjectWriter(body).text("action", r.action).text("token", r.token).text("id", r.id);
  return body;
}

std::string encode_script_update_request(const ScriptUpdateRequest& r) {
  std::string body;
  {
    JsonObjectWriter writer(body);
    writer.text("action", r.action)
        .text("token", r.token)
        .text("id", r.id)
        .text("category", r.category)
        .text("content", r.content)
        .text("tags", r.tags)
        .boolean("pinned", r.pinned)
        .boolean("archived", r.archived)
        .integer("revision", r.revision)
        .integer("sortOrder", r.sort_order);
    write_image_refs(writer, r.image_refs);
    writer.value("textStyle", r.text_style);
  }
  return body;
}

std::string encode_script_drive_file_request(const ScriptDriveFileRequest& r) {
  std::string body;
  JsonObjectWriter(body).text("action", r.action).text("token", r.token).text("driveFileId", r.drive_file_id);
  return body;
}

std::string encode_script_categories_request(const ScriptCategoriesRequest& r) {
  std::string body;
  {
    JsonObjectWriter writer(body);
    writer.text("action", r.action).text("token", r.token);
    if (r.categories) {
      writer.array("categories", *r.categories,
                   [](std::string& out, const CategoryConfig& category) { out += serialize_category_config(category); });
    }
  }
  return body;
}

std::string encode_script_ids_request(const ScriptIdsRequest& r) {
  std::string body;
  JsonObjectWriter(body).text("action", r.action).text("token", r.token).texts("ids", r.ids);
  return body;
}

std::string encode_script_upload_request(const ScriptUploadRequest& r) {
  std::string body;
  JsonObjectWriter(body)
      .text("action", r.action)
      .text("token", r.token)
      .text("localId", r.local_id)
      .text("mimeType", r.mime_type)
      .text("name", r.name)
      .text("dataBase64", r.data_base64)
      .text("kind", r.kind);
  return body;
}

std::vector<std::string> clean_note_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> cleaned;
  for (const std::string& id : ids) {
    const std::string_view trimmed = trim_white_space(id);
    if (!trimmed.empty()) cleaned.emplace_back(trimmed);
  }
  return cleaned;
}

}  // namespace plumquill::script_client
