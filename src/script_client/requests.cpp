/*
 * Encodes the request records as JSON text and cleans note id lists. Each encoder copies the
 * record's viewed texts into an ordered tree, whose insertion order fixes the member order, and
 * dumps that tree in one go. Nothing is validated here: empty texts and default flags are written
 * as they stand.
 */
#include "script_client/requests.h"

#include "base/text.h"

namespace plumquill::script_client {

namespace {

// Starting from an explicit array makes a note without attachments send [] instead of null, which
// a default-constructed JSON value would give.
OrderedJson image_refs_json(std::span<const ImageRef> refs) {
  OrderedJson list = OrderedJson::array();
  for (const ImageRef& ref : refs) list.push_back(image_ref_to_json(ref));
  return list;
}

// Gives the JSON tree its own copy of the bytes, so it does not depend on the argument text the
// record points into.
std::string text(std::string_view value) { return std::string(value); }

}  // namespace

std::string encode_script_list_request(const ScriptListRequest& r) {
  return dump_json(OrderedJson{{"action", text(r.action)},
                               {"token", text(r.token)},
                               {"category", text(r.category)},
                               {"includeArchived", r.include_archived},
                               {"archivedOnly", r.archived_only}});
}

std::string encode_script_save_request(const ScriptSaveRequest& r) {
  // The outer braces become an object because each entry is a pair that starts with a string; with
  // one entry of another shape nlohmann would build an array instead.
  return dump_json(OrderedJson{{"action", text(r.action)},
                               {"token", text(r.token)},
                               {"category", text(r.category)},
                               {"content", text(r.content)},
                               {"tags", text(r.tags)},
                               {"pinned", r.pinned},
                               {"imageRefs", image_refs_json(r.image_refs)},
                               {"textStyle", OrderedJson(r.text_style)}});
}

std::string encode_script_id_request(const ScriptIdRequest& r) {
  return dump_json(OrderedJson{{"action", text(r.action)}, {"token", text(r.token)}, {"id", text(r.id)}});
}

// The record is written whole, so a field the caller leaves unset is sent as its default: an unset
// revision goes out as 0 and an unset archived as false, not as "unchanged".
std::string encode_script_update_request(const ScriptUpdateRequest& r) {
  return dump_json(OrderedJson{{"action", text(r.action)},
                               {"token", text(r.token)},
                               {"id", text(r.id)},
                               {"category", text(r.category)},
                               {"content", text(r.content)},
                               {"tags", text(r.tags)},
                               {"pinned", r.pinned},
                               {"archived", r.archived},
                               {"revision", r.revision},
                               {"sortOrder", r.sort_order},
                               {"imageRefs", image_refs_json(r.image_refs)},
                               {"textStyle", OrderedJson(r.text_style)}});
}

std::string encode_script_drive_file_request(const ScriptDriveFileRequest& r) {
  return dump_json(
      OrderedJson{{"action", text(r.action)}, {"token", text(r.token)}, {"driveFileId", text(r.drive_file_id)}});
}

std::string encode_script_categories_request(const ScriptCategoriesRequest& r) {
  OrderedJson body{{"action", text(r.action)}, {"token", text(r.token)}};
  // Tests whether the list was given, not whether it has elements: an empty list still sends
  // "categories":[], while an absent one leaves just action and token.
  if (r.categories) {
    OrderedJson list = OrderedJson::array();
    for (const CategoryConfig& category : *r.categories) list.push_back(category_config_to_json(category));
    body["categories"] = std::move(list);
  }
  return dump_json(body);
}

std::string encode_script_ids_request(const ScriptIdsRequest& r) {
  OrderedJson ids = OrderedJson::array();
  for (const std::string& id : r.ids) ids.push_back(id);
  return dump_json(OrderedJson{{"action", text(r.action)}, {"token", text(r.token)}, {"ids", std::move(ids)}});
}

// The Base64 text is copied into the tree and again into the dumped body, so a large upload
// briefly takes several times its own size in memory.
std::string encode_script_upload_request(const ScriptUploadRequest& r) {
  return dump_json(OrderedJson{{"action", text(r.action)},
                               {"token", text(r.token)},
                               {"localId", text(r.local_id)},
                               {"mimeType", text(r.mime_type)},
                               {"name", text(r.name)},
                               {"dataBase64", text(r.data_base64)},
                               {"kind", text(r.kind)}});
}

// The result can be empty even when the input is not, so callers have to test it after cleaning.
// For example, " a ", "  " and "a" give "a" and "a".
std::vector<std::string> clean_note_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> cleaned;
  for (const std::string& id : ids) {
    const std::string_view trimmed = trim_white_space(id);
    if (!trimmed.empty()) cleaned.emplace_back(trimmed);
  }
  return cleaned;
}

}  // namespace plumquill::script_client
