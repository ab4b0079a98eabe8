/*
 * Answers the page's commands through one table that pairs a name with a run kind and a body. A
 * call is looked up by name, and its run kind decides whether the body runs before
 * dispatch_command returns, waits its turn on the storage queue or gets a task of its own. On each
 * of these routes the same routine reads the arguments, runs the body and sends one reply, either
 * an error or JSON text. Queued and started calls keep references to the desktop and the app, so
 * both must outlive them.
 */
#include "core/dispatcher.h"

#include <functional>

#include "base/command_args.h"
#include "cloud_login/cloud_login.h"
#include "core/categories.h"
#include "core/global_shortcuts.h"
#include "core/note_drag.h"
#include "core/packaged_autostart.h"
#include "core/window_registry.h"
#include "script_client/commands.h"
#include "storage/commands.h"

namespace plumquill::core {

namespace {

// Holds references only, so it must not outlive the call it was built from; a queued call
// therefore builds its context inside the closure that owns the call.
struct CallContext {
  Desktop& desktop;
  shell::App& app;
  shell::CommandCall& call;
};

// Held JSON keeps its members sorted; records the native side builds keep field order;
// held JSON read as text (a whole note store) is answered as it is.
using Answer = std::variant<Json, OrderedJson, JsonText>;
using Body = std::function<Result<Answer>(CallContext&, CommandArgs&)>;

// One row of the table. The name is a view, so the characters behind it must live as long as the
// table does; literals do, and the script rows need the same of the names they copy.
struct Command {
  std::string_view name;
  RunKind run;
  // The first key read from the argument object, for the bytes-payload refusal;
  // empty when the command reads nothing from it.
  std::string_view first_key;
  // Rows are shared by every thread that runs commands, so a body should take its state from the
  // context rather than keep its own between calls.
  Body body;
};

// For commands with nothing to report: success becomes JSON null, so the page still gets a reply.
Result<Json> null_on_success(const Status& status) {
  if (!status) return std::unexpected(status.error());
  return Json(nullptr);
}

// Evaluates a Result once and, on failure, returns its error from the enclosing body; otherwise
// `var` refers to the value inside the Result, which stays in a local named `var_read`. It expands
// to several statements, so it cannot be the lone body of an if. The order of its uses in a body
// decides which bad argument is reported first.
#define PQ_TRY(var, expr)                                           \
  auto var##_read = (expr);                                         \
  if (!var##_read) return std::unexpected(std::move(var##_read.error())); \
  auto& var = *var##_read

const std::vector<Command>& commands() {
  // Built on first use and not changed afterwards, so the row pointers that find_command hands out
  // stay valid on the storage and task threads. C++ runs this initialization once even when two
  // threads arrive together.
  static const std::vector<Command> table = [] {
    std::vector<Command> t;
    t.push_back({"hide_window", RunKind::Dispatcher, "", [](CallContext& c, CommandArgs&) {
                   return null_on_success(hide_window(c.app, *c.call.window));
                 }});
    t.push_back({"show_initialized_window", RunKind::Dispatcher, "", [](CallContext& c, CommandArgs&) {
                   return null_on_success(show_initialized_window(c.desktop.state.spare_window, *c.call.window));
                 }});
    t.push_back({"begin_note_drag", RunKind::Dispatcher, "note", [](CallContext& c, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(note, a.any("note"));
                   PQ_TRY(source, a.text("sourceLabel"));
                   // The drag itself runs as a task, so a null answer means that it has started,
                   // not that the note was dropped.
                   return null_on_success(begin_note_drag(c.app, c.desktop, std::move(note), std::move(source)));
                 }});
    t.push_back({"set_category_state", RunKind::Dispatcher, "categories",
                 [](CallContext& c, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(categories, a.read("categories", category_configs_from_json));
                   set_category_state(c.desktop.state.categories, std::move(categories));
                   return Json(nullptr);
                 }});
    t.push_back({"apply_shortcut_bindings", RunKind::Dispatcher, "bindings",
                 [](CallContext& c, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(bindings, a.read("bindings", shortcut_bindings_from_json));
                   return apply_shortcut_bindings(c.app, c.desktop, bindings);
                 }});
    t.push_back({"is_packaged_app", RunKind::Dispatcher, "",
                 [](CallContext& c, CommandArgs&) -> Result<Json> {
                   return Json(is_packaged_app(c.desktop.services.startup_tasks));
                 }});
    t.push_back({"is_packaged_autostart_enabled", RunKind::Dispatcher, "",
                 [](CallContext& c, CommandArgs&) -> Result<Json> {
                   PQ_TRY(enabled, is_packaged_autostart_enabled(c.desktop.services.startup_tasks));
                   return Json(enabled);
                 }});
    t.push_back({"set_packaged_autostart_enabled", RunKind::Dispatcher, "enabled",
                 [](CallContext& c, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(enabled, a.boolean("enabled"));
                   PQ_TRY(now, set_packaged_autostart_enabled(c.desktop.services.startup_tasks, enabled));
                   // Answers the value the call handed back, which need not be the one requested.
                   return Json(now);
                 }});
    t.push_back({"save_local_backup", RunKind::Storage, "payload",
                 [](CallContext& c, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(payload, a.json_text("payload"));  // a whole note store: kept as text
                   PQ_TRY(written, storage::save_local_backup(payload));
                   // The older backups go next on this queue, once the answer is out. Should
                   // that fail, the next save prunes them.
                   (void)c.desktop.storage_commands.post(
                       [written = std::move(written)] { (void)storage::prune_local_backups(written); });
                   return Json(nullptr);
                 }});
    t.push_back({"load_local_backup", RunKind::Storage, "",
                 [](CallContext&, CommandArgs&) -> Result<Answer> { return storage::load_local_backup(); }});
    t.push_back({"set_aside_local_backup", RunKind::Storage, "payload",
                 [](CallContext&, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(payload, a.json_text("payload"));
                   PQ_TRY(path, storage::set_aside_local_backup(payload));
                   return Json(path);
                 }});
    t.push_back({"save_migration_backup", RunKind::Storage, "payload",
                 [](CallContext&, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(payload, a.json_text("payload"));  // a whole note store: kept as text
                   PQ_TRY(path, storage::save_migration_backup(payload));
                   return Json(path);
                 }});
    // Saving, loading and deleting attachments share one serial queue, so a load or delete sent
    // after a save of the same id runs once that save has ended.
    t.push_back({"save_local_attachment", RunKind::Storage, "id",
                 [](CallContext&, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(id, a.text("id"));
                   PQ_TRY(mime_type, a.text("mimeType"));
                   PQ_TRY(data, a.text("dataBase64"));
                   return null_on_success(storage::save_local_attachment(id, mime_type, data));
                 }});
    t.push_back({"load_local_attachment", RunKind::Storage, "id",
                 [](CallContext&, CommandArgs& a) -> Result<Answer> {
                   PQ_TRY(id, a.text("id"));
                   return storage::load_local_attachment(id);
                 }});
    t.push_back({"delete_local_attachment", RunKind::Storage, "id",
                 [](CallContext&, CommandArgs& a) -> Result<Json> {
                   PQ_TRY(id, a.text("id"));
                   return null_on_success(storage::delete_local_attachment(id));
                 }});
    t.push_back({"cloud_begin_login", RunKind::Dispatcher, "", [](CallContext& c, CommandArgs&) {
                   return cloud_login::cloud_begin_login(c.desktop.state.cloud_login, c.desktop.tasks);
                 }});
    // Run as a task because a Dispatcher body holds the receiving thread until it returns.
    t.push_back({"cloud_finish_login", RunKind::Task, "", [](CallContext& c, CommandArgs&) {
                   return cloud_login::cloud_finish_login(c.desktop.state.cloud_login);
                 }});
    // The whole argument object goes to the script's function, which reads its own keys; "url"
    // serves here only to name a key when a bytes payload is refused. `run` is copied into the
    // closure, so the row does not depend on the loop variable.
    for (const auto& script : script_client::script_commands()) {
      auto run = script.run;
      t.push_back({script.name, RunKind::Task, "url",
                   [run](CallContext&, CommandArgs& a) { return run(a.all()); }});
    }
    return t;
  }();
  return table;
}

#undef PQ_TRY

// Names are compared exactly, and the earlier of two equal names would win. Null means that no row
// matched.
const Command* find_command(std::string_view name) {
  for (const auto& command : commands())
    if (command.name == name) return &command;
  return nullptr;
}

// Reads the arguments and runs the body; the answer goes to the call's reply.
void run_command(const Command& command, CallContext context) {
  auto& call = context.call;
  Result<Answer> answer;
  // A bytes payload has no keys, so a command that reads arguments is refused before its body
  // runs: save_local_backup sent as bytes fails naming `payload`, while hide_window sent as bytes
  // goes on with an empty object.
  if (auto* bytes = std::get_if<std::string>(&call.payload); bytes && !command.first_key.empty()) {
    answer = fail(invalid_arg_error(command.name, command.first_key,
                                    "command " + std::string(command.name) + " expected a value for key " +
                                        std::string(command.first_key) + " but the IPC call used a bytes payload"));
  } else {
    // A command that reads nothing takes a bytes payload as no arguments.
    const auto* text = std::get_if<JsonText>(&call.payload);
    CommandArgs args(command.name, text ? *text : JsonText(Json::object()));
    answer = command.body(context, args);
  }
  // Returning here keeps the visit below from reading an answer that does not exist.
  if (!answer) return call.reply(fail(std::move(answer.error())));
  call.reply(std::visit(
      [](const auto& value) -> std::string {
        // Held text goes out unchanged, which spares a whole note store another serialization; the
        // other two kinds are serialized here.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, JsonText>)
          return std::string(value.text());
        else
          return dump_json(value);
      },
      *answer));
}

}  // namespace

std::vector<CommandInfo> command_names() {
  std::vector<CommandInfo> out;
  for (const auto& command : commands()) out.push_back({command.name, command.run});
  return out;
}

bool dispatch_command(Desktop& desktop, shell::App& app, shell::CommandCall call) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  if (command->run == RunKind::Dispatcher) {
    // The context refers to this function's own `call`, which is fine here because the body has
    // ended and replied before the function returns.
    run_command(*command, {desktop, app, call});
    return true;
  }
  if (command->run == RunKind::Storage) {
    // Copied first because the closure takes over the whole call, its reply included; if queueing
    // fails, this copy is what can still answer.
    shell::CommandReply reply = call.reply;
    auto queued = desktop.storage_commands.post([command, &desktop, &app, call = std::move(call)]() mutable {
      run_command(*command, {desktop, app, call});
    });
    if (!queued) reply(fail("cannot start the storage thread: " + queued.error()));
    // True even when queueing failed, since the error reply has then answered the call; false
    // would leave it to the shell to refuse as well.
    return true;
  }
  // One task per call; it answers when its body ends.
  shell::CommandReply reply = call.reply;
  // Tasks are not ordered among themselves, so two of these commands sent in a row can overlap,
  // unlike storage commands.
  auto started = desktop.tasks.start([command, &desktop, &app, call = std::move(call)]() mutable {
    run_command(*command, {desktop, app, call});
  });
  if (!started) reply(fail("cannot start the command's task: " + started.error()));
  return true;
}

}  // namespace plumquill::core
