/*
 * Turns the JSON arguments of each command into one request to the user's script web app and its
 * reply into the command's result. A handler reads all its arguments first and returns at the
 * first that fails, so nothing is sent on bad input. It then trims the token and most other texts,
 * encodes the request and posts it to the URL as received. All but save_to_google go through
 * call_script_service; the small helpers hold the shapes that several commands share.
 * script_commands pairs the handlers with their names.
 */
#include "script_client/commands.h"

#include <array>
#include <string>

#include "base/command_args.h"
#include "base/text.h"
#include "core/records.h"
#include "script_client/call.h"
#include "script_client/image_ref.h"
#include "script_client/reply.h"
#include "script_client/requests.h"

namespace plumquill::script_client {

namespace {

// Shared by the commands on notes and categories; the image and file commands bring prefixes of
// their own.
constexpr std::string_view kConnectFailure = "Google 연결 실패: ";

// Reads text arguments in the order given; the first failure ends the reading.
template <std::size_t N>
Result<std::array<std::string, N>> read_texts(const CommandArgs& args, const std::string_view (&keys)[N]) {
  // N comes from the braced key list, so {"url", "token", "id"} gives an array of three. A
  // caller's structured binding must then have three names, in the same order as the keys: the
  // compiler checks the count but not the order.
  std::array<std::string, N> texts;
  for (std::size_t i = 0; i < N; ++i) {
    auto text = args.text(keys[i]);
    if (!text) return std::unexpected(std::move(text.error()));
    texts[i] = std::move(*text);
  }
  return texts;
}

// The result owns no text, so the strings read from the arguments must stay alive until the
// request is encoded. Callers keep them in a local array for that.
std::string_view trim(std::string_view text) { return trim_white_space(text); }

// The commands that name one note: delete, restore, purge.
Result<Json> note_id_command(const Json& arguments, std::string_view command, std::string_view action,
                             std::string_view default_message, bool answers_data) {
  const CommandArgs args(command, arguments);
  auto texts = read_texts(args, {"url", "token", "id"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  const auto& [url, token, id] = *texts;
  auto data = call_script_service(url, encode_script_id_request({action, trim(token), trim(id)}),
                                  {kConnectFailure, default_message});
  // A failure is passed on either way. On success only restore hands back the reply's data; delete
  // and purge drop it and answer null.
  if (!data || answers_data) return data;
  return nullptr;
}

// The commands that name one Drive file: the image and the file link.
Result<Json> drive_file_command(const Json& arguments, std::string_view command, std::string_view action,
                                const CallMessages& messages) {
  const CommandArgs args(command, arguments);
  auto texts = read_texts(args, {"url", "token", "driveFileId"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  const auto& [url, token, drive_file_id] = *texts;
  return call_script_service(url, encode_script_drive_file_request({action, trim(token), trim(drive_file_id)}),
                             messages);
}

Result<Json> upload_command(const Json& arguments, std::string_view command, std::string_view action,
                            std::string_view kind, const CallMessages& messages) {
  const CommandArgs args(command, arguments);
  auto texts = read_texts(args, {"url", "token", "localId", "mimeType", "name", "dataBase64"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  // The names must follow the key order above, since six strings of one type would swap without a
  // compile error. The file's data is the one text passed on untrimmed; kind is fixed by the
  // command, not taken from the arguments.
  const auto& [url, token, local_id, mime_type, name, data_base64] = *texts;
  return call_script_service(
      url,
      encode_script_upload_request({action, trim(token), trim(local_id), trim(mime_type), trim(name), data_base64, kind}),
      messages);
}

}  // namespace

Result<Json> save_to_google(const Json& arguments) {
  const CommandArgs args("save_to_google", arguments);
  auto texts = read_texts(args, {"url", "token", "category", "content"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  // The converter runs inside the argument reader, so a malformed list fails here like a missing
  // argument, before anything is sent.
  auto image_refs = args.read("imageRefs", image_refs_from_json);
  if (!image_refs) return std::unexpected(std::move(image_refs.error()));
  auto text_style = args.any("textStyle");
  if (!text_style) return std::unexpected(std::move(text_style.error()));
  const auto& [url, token, category, content] = *texts;

  // The URL and token are checked only after all arguments have been read, so a missing argument
  // is reported ahead of a bad URL, and a bad URL ahead of a short token.
  if (!check_web_app_url(url)) return fail(bad_web_app_url());
  const std::string_view trimmed_token = trim(token);
  // The length is counted in bytes after trimming: 31 bytes between spaces fail, 32 pass.
  if (trimmed_token.size() < 32) return fail("API 토큰을 확인하세요.");

  auto response = post_script_request(url, encode_script_save_request({"save", trimmed_token, trim(category),
                                                                       trim(content), "", false, *image_refs,
                                                                       *text_style}));
  // This does not use call_script_service because a save words its failures differently: a reply
  // that is too large gets a format error carrying the HTTP status, where the shared path reports
  // an unreadable reply. A successful response also has its own reader.
  if (!response) {
    switch (response.error().kind) {
      case http::ErrorKind::body: return fail(reply_read_failure());
      case http::ErrorKind::body_too_large: return fail(save_reply_format_error(response.error().status));
      default: return fail(std::string(kConnectFailure) + response.error().text());
    }
  }
  return read_save_reply(*response);
}

Result<Json> get_google_notes(const Json& arguments) {
  const CommandArgs args("get_google_notes", arguments);
  auto texts = read_texts(args, {"url", "token", "category"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  const auto& [url, token, category] = *texts;
  if (!check_web_app_url(url)) return fail(bad_web_app_url());
  // Passes MissingData::failure where the other commands keep the default of null, so a list reply
  // without data is meant to be an error and not an empty answer.
  return call_script_service(url, encode_script_list_request({"list", trim(token), trim(category), false, false}),
                             {kConnectFailure, "메모 목록을 불러오지 못했습니다."}, MissingData::failure);
}

Result<Json> update_google_note(const Json& arguments) {
  const CommandArgs args("update_google_note", arguments);
  auto texts = read_texts(args, {"url", "token", "id", "category", "content", "tags"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  // The typed arguments are read one by one after the texts, and this order decides which error is
  // reported when several are bad.
  auto pinned = args.boolean("pinned");
  if (!pinned) return std::unexpected(std::move(pinned.error()));
  auto archived = args.boolean("archived");
  if (!archived) return std::unexpected(std::move(archived.error()));
  auto revision = args.integer("revision");
  if (!revision) return std::unexpected(std::move(revision.error()));
  auto sort_order = args.integer("sortOrder");
  if (!sort_order) return std::unexpected(std::move(sort_order.error()));
  auto image_refs = args.read("imageRefs", image_refs_from_json);
  if (!image_refs) return std::unexpected(std::move(image_refs.error()));
  auto text_style = args.any("textStyle");
  if (!text_style) return std::unexpected(std::move(text_style.error()));
  const auto& [url, token, id, category, content, tags] = *texts;
  // The action is "save", as for a new note; this request additionally carries the note's id,
  // tags, flags, revision and sort order.
  return call_script_service(url,
                             encode_script_update_request({"save", trim(token), trim(id), trim(category),
                                                           trim(content), trim(tags), *pinned, *archived, *revision,
                                                           *sort_order, *image_refs, *text_style}),
                             {kConnectFailure, "메모 수정에 실패했습니다."});
}

Result<Json> upload_google_image(const Json& arguments) {
  // The command name goes to the argument reader, while "uploadImage" and "image" go into the
  // request. The two messages cover a failed send and a failed reply without an error text.
  return upload_command(arguments, "upload_google_image", "uploadImage", "image",
                        {"사진 업로드 실패: ", "사진을 Google Drive에 저장하지 못했습니다."});
}

Result<Json> upload_google_file(const Json& arguments) {
  return upload_command(arguments, "upload_google_file", "uploadFile", "file",
                        {"파일 업로드 실패: ", "파일을 Google Drive에 저장하지 못했습니다."});
}

Result<Json> get_google_image(const Json& arguments) {
  return drive_file_command(arguments, "get_google_image", "getImage",
                            {"사진 불러오기 실패: ", "Google Drive 사진을 불러오지 못했습니다."});
}

Result<Json> get_google_file_url(const Json& arguments) {
  return drive_file_command(arguments, "get_google_file_url", "getFileUrl",
                            {"파일 링크 요청 실패: ", "Google Drive 파일 링크를 불러오지 못했습니다."});
}

Result<Json> delete_google_note(const Json& arguments) {
  return note_id_command(arguments, "delete_google_note", "delete", "메모 삭제에 실패했습니다.", false);
}

Result<Json> restore_google_note(const Json& arguments) {
  return note_id_command(arguments, "restore_google_note", "restore", "메모 복원에 실패했습니다.", true);
}

Result<Json> purge_google_note(const Json& arguments) {
  // Differs from delete_google_note only in the action and the message; both answer null on
  // success.
  return note_id_command(arguments, "purge_google_note", "purge", "메모 완전 삭제에 실패했습니다.", false);
}

Result<Json> purge_google_notes(const Json& arguments) {
  const CommandArgs args("purge_google_notes", arguments);
  auto texts = read_texts(args, {"url", "token"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  auto ids = args.texts("ids");
  if (!ids) return std::unexpected(std::move(ids.error()));
  const auto& [url, token] = *texts;
  // Kept in a named local so the cleaned ids outlive the encoding of the request. Unlike the
  // single id, they are not passed through trim here.
  const std::vector<std::string> cleaned = clean_note_ids(*ids);
  auto data = call_script_service(url, encode_script_ids_request({"purgeMany", trim(token), cleaned}),
                                  {kConnectFailure, "메모 일괄 완전 삭제에 실패했습니다."});
  // A failure keeps its message; a success answers null whatever data the reply held, as the
  // single purge does.
  if (!data) return data;
  return nullptr;
}

Result<Json> get_google_trash(const Json& arguments) {
  const CommandArgs args("get_google_trash", arguments);
  auto texts = read_texts(args, {"url", "token"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  const auto& [url, token] = *texts;
  // Uses the same "list" action as get_google_notes, but with an empty category and both flags
  // true.
  return call_script_service(url, encode_script_list_request({"list", trim(token), "", true, true}),
                             {kConnectFailure, "휴지통을 불러오지 못했습니다."});
}

Result<Json> get_google_categories(const Json& arguments) {
  const CommandArgs args("get_google_categories", arguments);
  auto texts = read_texts(args, {"url", "token"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  const auto& [url, token] = *texts;
  // Shares its encoder with save_google_categories. The nullopt says that no list belongs to this
  // request, which is distinct from an empty list.
  return call_script_service(url, encode_script_categories_request({"categories", trim(token), std::nullopt}),
                             {kConnectFailure, "카테고리를 불러오지 못했습니다."});
}

Result<Json> save_google_categories(const Json& arguments) {
  const CommandArgs args("save_google_categories", arguments);
  auto texts = read_texts(args, {"url", "token"});
  if (!texts) return std::unexpected(std::move(texts.error()));
  auto categories = args.read("categories", category_configs_from_json);
  if (!categories) return std::unexpected(std::move(categories.error()));
  const auto& [url, token] = *texts;
  // The span only borrows the list, so categories must live until the encoding is done. An empty
  // list is still passed as a list, not as nullopt.
  return call_script_service(
      url, encode_script_categories_request({"saveCategories", trim(token), std::span<const CategoryConfig>(*categories)}),
      {kConnectFailure, "카테고리를 저장하지 못했습니다."});
}

std::span<const ScriptCommand> script_commands() {
  // Static storage keeps the returned span valid after the call. Each name here is also the one
  // its handler gives to CommandArgs, so a rename has to change both places.
  static constexpr ScriptCommand commands[] = {
      {"save_to_google", save_to_google},
      {"get_google_notes", get_google_notes},
      {"update_google_note", update_google_note},
      {"upload_google_image", upload_google_image},
      {"upload_google_file", upload_google_file},
      {"get_google_image", get_google_image},
      {"get_google_file_url", get_google_file_url},
      {"delete_google_note", delete_google_note},
      {"restore_google_note", restore_google_note},
      {"purge_google_note", purge_google_note},
      {"purge_google_notes", purge_google_notes},
      {"get_google_trash", get_google_trash},
      {"get_google_categories", get_google_categories},
      {"save_google_categories", save_google_categories},
  };
  return commands;
}

}  // namespace plumquill::script_client
