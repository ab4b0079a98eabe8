#pragma once
// The JSON bodies posted to the user's script web app: one record per kind of request,
// each starting with `action` and `token` (the token travels here only, never in a URL
// or header). Records refer to the command's argument texts; each encoder writes its
// record compactly and in field order with the shared ordered JSON writer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/records.h"
#include "script_client/image_ref.h"

namespace plumquill::script_client {

struct ScriptListRequest {
  std::string_view action, token, category;
  bool include_archived = false, archived_only = false;
};

struct ScriptSaveRequest {
  std::string_view action, token, category, content, tags;
  bool pinned = false;
  std::span<const ImageRef> image_refs;
  const Json& text_style;
};

struct ScriptIdRequest {
  std::string_view action, token, id;
};

struct ScriptUpdateRequest {
  std::string_view action, token, id, category, content, tags;
  bool pinned = false, archived = false;
  std::int64_t revision = 0, sort_order = 0;
  std::span<const ImageRef> image_refs;
  const Json& text_style;
};

struct ScriptDriveFileRequest {
  std::string_view action, token, drive_file_id;
};

struct ScriptCategoriesRequest {
  std::string_view action, token;
  // Absent: the member is left out altogether; present, even empty: written.
  std::optional<std::span<const CategoryConfig>> categories;
};

struct ScriptIdsRequest {
  std::string_view action, token;
  std::span<const std::string> ids;
};

struct ScriptUploadRequest {
  std::string_view action, token, local_id, mime_type, name, data_base64, kind;
};

std::string encode_script_list_request(const ScriptListRequest& request);
std::string encode_script_save_request(const ScriptSaveRequest& request);
std::string encode_script_id_request(const ScriptIdRequest& request);
std::string encode_script_update_request(const ScriptUpdateRequest& request);
std::string encode_script_drive_file_request(const ScriptDriveFileRequest& request);
std::string encode_script_categories_request(const ScriptCategoriesRequest& request);
std::string encode_script_ids_request(const ScriptIdsRequest& request);
std::string encode_script_upload_request(const ScriptUploadRequest& request);

// The ids trimmed, blank ones dropped, the rest kept in order (duplicates too).
std::vector<std::string> clean_note_ids(const std::vector<std::string>& ids);

}  // namespace plumquill::script_client
