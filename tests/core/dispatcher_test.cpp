/*
 * Sends commands by name through `dispatch_command` to a fake app and checks the answers, the
 * errors and what is left in the state or on disk. The tests go through `call`, which finds or
 * builds the calling window, wraps the payload as JSON or raw text, and waits on a promise that
 * the reply callback fulfils. Inline and task commands therefore look the same to a test. App and
 * state live for one test, so a later call sees what an earlier one left. The last tests walk a
 * command table kept as JSON against the real one.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include <unistd.h>

#include "core/categories.h"
#include "manifest/manifest.h"
#include "support/fake_desktop.h"
#include "support/fake_shell.h"

namespace plumquill::core {
namespace {

using testing::FakeApp;

// Dispatches one call and waits for its answer (task commands answer from another thread).
class Dispatcher : public ::testing::Test {
 protected:
  // `answer` is empty when the dispatcher does not know the name. Otherwise it holds a result that
  // may itself be an error, so `*answer` tells success from failure and `**answer` is the value.
  struct Outcome {
    bool handled;
    std::optional<Result<Json>> answer;
  };

  // `from` must be the label of an open window or of an entry in `windows`, because the search
  // result is dereferenced directly. A window built here stays open for later calls in the same
  // test.
  Outcome call(const std::string& name, std::variant<Json, std::string> payload, const std::string& from = "quick-2") {
    auto window = app.get_window(from);
    if (!window) window = *app.build_window(*std::ranges::find(windows, from, &shell::WindowConfig::label));
    // The callback shares ownership of the promise and the counter, so both live as long as any
    // copy of it does, even if `call` has already returned for an unknown name.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto answered = promise->get_future();
    auto replies = std::make_shared<std::atomic<int>>(0);
    auto sent = std::holds_alternative<Json>(payload)
                    ? std::variant<JsonText, std::string>(JsonText(std::get<Json>(payload)))
                    : std::variant<JsonText, std::string>(std::get<std::string>(payload));
    shell::CommandCall c{name, std::move(sent), window, [promise, replies](Result<std::string> r) {
                           // `fetch_add` returns the count before this reply, so only the first
                           // gets past this line. Setting the promise a second time would throw.
                           if (replies->fetch_add(1) > 0) return;
                           // Written before the promise is set, so a test thread that has received
                           // the answer also sees this text. An error answer clears it.
                           last_text = r ? *r : "";
                           promise->set_value(r ? Result<Json>(*parse_json(*r)) : fail(r.error()));
                         }};
    bool handled = dispatch_command(desktop, app, std::move(c));
    if (!handled) return {false, std::nullopt};
    // This is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return {true, answered.get()};
  }

  // Both an unknown name and a successful answer come back as "(no error)", so a comparison with
  // the expected text fails readably instead of reading an error that is not there.
  std::string error_of(const std::string& name, Json args) {
    auto outcome = call(name, std::move(args));
    EXPECT_TRUE(outcome.handled);
    if (!outcome.answer || *outcome.answer) return "(no error)";
    return outcome.answer->error();
  }

  // It is static because the reply callback captures only the promise and the counter, not the
  // fixture.
  inline static std::string last_text;  // the JSON text of the last successful answer
  FakeApp app;
  AppState state;
  std::vector<shell::WindowConfig> windows = manifest::window_configs();
  // Built from `state` and `windows`. Members are initialised in declaration order, so both must
  // stay above this one.
  Desktop desktop{state, windows, {.startup_tasks = testing::unpackaged_startup_tasks()}, {}, 32, nullptr, nullptr};
};

// Of the 31 commands, 15 run as tasks. Names match exactly: a different case, a trailing space, an
// extra letter or an empty name leaves the call unhandled.
TEST_F(Dispatcher, KnowsExactlyTheThirtyOneNames) {
  auto names = command_names();
  ASSERT_EQ(names.size(), 31u);
  int tasks = 0;
  for (auto& n : names) tasks += n.run == RunKind::Task;
  EXPECT_EQ(tasks, 15);
  for (const std::string name : {"Hide_window", "hide_window ", "hide_windows", "HIDE_WINDOW", "", "nope"})
    EXPECT_FALSE(call(name, Json::object()).handled) << name;
}

TEST_F(Dispatcher, ArgumentErrorsUseTheInvalidArgumentFrame) {
  // Starts from a known list, so the check after the loop can tell whether the refused
  // `set_category_state` call changed anything.
  state.categories.categories = default_categories();
  struct Case {
    std::string command;
    std::string args;
    std::string error;
  };
  // Only the first bad argument in reading order is reported. Without `note`, `begin_note_drag`
  // complains about `note`; with `note` set to null it gets past it and complains about
  // `sourceLabel`, so null is a valid note but not a valid string. The slot 256 is one more than a
  // u8 can hold.
  const std::vector<Case> cases = {
      {"set_packaged_autostart_enabled", "{}",
       "invalid args `enabled` for command `set_packaged_autostart_enabled`: command "
       "set_packaged_autostart_enabled missing required key enabled"},
      {"set_packaged_autostart_enabled", R"({"enabled":"true"})",
       "invalid args `enabled` for command `set_packaged_autostart_enabled`: invalid type: string \"true\", "
       "expected a boolean"},
      {"begin_note_drag", R"({"sourceLabel":"category-1"})",
       "invalid args `note` for command `begin_note_drag`: command begin_note_drag missing required key note"},
      {"begin_note_drag", R"({"note":null,"sourceLabel":null})",
       "invalid args `sourceLabel` for command `begin_note_drag`: invalid type: null, expected a string"},
      {"set_category_state", R"({"categories":[{"slot":256,"name":"a","color":"b"}]})",
       "invalid args `categories` for command `set_category_state`: invalid value: integer `256`, expected u8"},
      {"apply_shortcut_bindings", R"({"bindings":[{"action":"quick"}]})",
       "invalid args `bindings` for command `apply_shortcut_bindings`: missing field `shortcut`"},
      {"save_local_attachment", R"({"id":"a","mimeType":1})",
       "invalid args `mimeType` for command `save_local_attachment`: invalid type: integer `1`, expected a string"},
      // Task commands: accepted by the dispatcher, refused by their task. `pinned` is read before `revision`.
      {"update_google_note",
       R"({"url":"u","token":"t","id":"i","category":"c","content":"x","tags":"","archived":false,"revision":3.5,"sortOrder":0,"imageRefs":[],"textStyle":null})",
       "invalid args `pinned` for command `update_google_note`: command update_google_note missing required key pinned"},
      {"get_google_trash", R"({"token":"t"})",
       "invalid args `url` for command `get_google_trash`: command get_google_trash missing required key url"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.command, *parse_json(c.args)), c.error) << c.command << c.args;
  EXPECT_EQ(category_snapshot(state.categories), default_categories()) << "a refused list changes nothing";
}

// `begin_note_drag` stops at `note`, the first key it reads, and never reaches `sourceLabel`.
// `is_packaged_app` reads no argument, so the same raw payload does not stop it from answering.
TEST_F(Dispatcher, BytesPayloadIsRefusedForTheFirstKeyOnly) {
  auto drag = call("begin_note_drag", std::string("raw"));
  EXPECT_EQ(drag.answer->error(),
            "invalid args `note` for command `begin_note_drag`: command begin_note_drag expected a value for key note "
            "but the IPC call used a bytes payload");
  auto packaged = call("is_packaged_app", std::string("raw"));
  ASSERT_TRUE(*packaged.answer);
  EXPECT_EQ(**packaged.answer, Json(false));
}

TEST_F(Dispatcher, SetCategoryStateKeepsTheFirstNineInOrder) {
  Json twelve = Json::array();
  // Builds n12 down to n1 with slots that cycle through 0, 2 and 1. Keeping n12 to n4 shows that
  // the list is cut by position: it is not sorted, and repeated slots are not merged.
  for (int i = 12; i >= 1; --i) twelve.push_back({{"slot", i % 3}, {"name", "n" + std::to_string(i)}, {"color", ""}});
  auto outcome = call("set_category_state", Json{{"categories", twelve}});
  ASSERT_TRUE(*outcome.answer);
  EXPECT_TRUE(outcome.answer->value().is_null());
  auto kept = category_snapshot(state.categories);
  ASSERT_EQ(kept.size(), 9u);
  EXPECT_EQ(kept.front().name, "n12");
  EXPECT_EQ(kept.back().name, "n4");

  // An empty list is a valid new state and clears the stored one.
  ASSERT_TRUE(*call("set_category_state", Json{{"categories", Json::array()}}).answer);
  EXPECT_TRUE(category_snapshot(state.categories).empty());
}

TEST_F(Dispatcher, HideWindowActsOnTheCallingWindowWhateverTheArguments) {
  // The argument names `main`, but the call comes from `quick-3`, and that is the window whose
  // `hide` is recorded.
  auto outcome = call("hide_window", Json{{"window", "main"}}, "quick-3");
  ASSERT_TRUE(*outcome.answer);
  EXPECT_TRUE(outcome.answer->value().is_null());
  ASSERT_TRUE(app.window("quick-3"));
  EXPECT_EQ(app.window("quick-3")->calls, std::vector<std::string>{"hide"});
  EXPECT_EQ(app.events().at(0).event, "sync-request");

  // The text of a failing window call reaches the page as it is, without the "invalid args" frame.
  app.window("quick-3")->fail_on("show", "show refused");
  EXPECT_EQ(call("show_initialized_window", Json::object(), "quick-3").answer->error(), "show refused");
}

TEST_F(Dispatcher, AnswersKeepRecordFieldOrderAndHeldJsonSorted) {
  // The storage commands find their folder through the home directory, so the test points `HOME`
  // at a temporary one. The process id keeps runs in parallel processes apart.
  auto home = std::filesystem::temp_directory_path() / ("pq-dispatch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("USERPROFILE");
  ASSERT_TRUE(*call("save_local_attachment", Json{{"id", "image-1"}, {"mimeType", "image/png"}, {"dataBase64", "AAEC"}})
                   .answer);
  ASSERT_TRUE(*call("load_local_attachment", Json{{"id", "image-1"}}).answer);
  // `mimeType` comes before `dataBase64`, which is field order; sorted keys would swap them.
  EXPECT_EQ(last_text, R"({"mimeType":"image/png","dataBase64":"AAEC"})");

  ASSERT_TRUE(*call("save_local_backup", *parse_json(R"({"payload":{"schemaVersion":1,"savedAt":"t","notes":[{"z":1,"a":2}],"categories":[]}})")).answer);
  ASSERT_TRUE(*call("load_local_backup", Json::object()).answer);
  // Here the keys are sorted at every level: the note saved as z, a comes back as a, z.
  EXPECT_EQ(last_text, R"({"categories":[],"notes":[{"a":2,"z":1}],"savedAt":"t","schemaVersion":1})");
  auto kept = call("set_aside_local_backup", *parse_json(R"({"payload":{"notes":[{"z":1,"a":2}]}})")).answer;
  ASSERT_TRUE(kept && *kept);
  // The answer to setting a backup aside is the path of the file, which must lie directly in the
  // recovery folder.
  EXPECT_TRUE(std::filesystem::path((*kept)->get<std::string>()).parent_path() == home / ".tovan-ril" / "recovery");
  std::filesystem::remove_all(home);
}

// A save answers once its backup is on disk; the older backups go after the answer, before
// the next storage command runs.
TEST_F(Dispatcher, SavedBackupsArePrunedToTheNewestFiveBeforeTheNextStorageCommand) {
  auto home = std::filesystem::temp_directory_path() / ("pq-dispatch-prune-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("USERPROFILE");
  const auto recovery = home / ".tovan-ril" / "recovery";
  // Counts every entry in the folder, whatever its name, so any other file left there would count
  // as well.
  const auto backups = [&recovery] {
    return std::distance(std::filesystem::directory_iterator(recovery), std::filesystem::directory_iterator());
  };
  // Seven saves, two more than are kept. Each payload holds its own number, so the load below can
  // tell that the newest one, 7, is returned.
  for (int i = 1; i <= 7; ++i)
    ASSERT_TRUE(*call("save_local_backup", Json{{"payload", {{"notes", Json::array({i})}}}}).answer);
  // This load is also what makes the count reliable: pruning runs after a save has answered, so
  // counting straight after the last save could still find more than five.
  ASSERT_TRUE(*call("load_local_backup", Json::object()).answer);
  EXPECT_EQ(last_text, R"({"notes":[7]})");
  EXPECT_EQ(backups(), 5);
  // `notes` must be a list, so this save is refused. The load after it gives any pruning time to
  // finish, and the count must still be five.
  EXPECT_FALSE(*call("save_local_backup", Json{{"payload", {{"notes", 1}}}}).answer);
  ASSERT_TRUE(*call("load_local_backup", Json::object()).answer);
  EXPECT_EQ(backups(), 5);
  std::filesystem::remove_all(home);
}

// Asking whether the app is packaged has a plain answer, false. Asking for its launch-at-login
// state without a package is an error, not false.
TEST_F(Dispatcher, PackagedLaunchAtLoginAnswersWithoutAPackage) {
  EXPECT_EQ(**call("is_packaged_app", Json::object()).answer, Json(false));
  EXPECT_FALSE(*call("is_packaged_autostart_enabled", Json::object()).answer);
}

TEST_F(Dispatcher, TaskCommandsAnswerFromTheirOwnThread) {
  // An unparsable URL fails at send time, after every argument was read.
  auto outcome = call("get_google_categories", Json{{"url", ""}, {"token", "t"}});
  // The dispatcher accepts the call, and the failure arrives later as its answer. Only the fixed
  // start of the text is compared.
  ASSERT_TRUE(outcome.handled);
  ASSERT_FALSE(*outcome.answer);
  EXPECT_TRUE(outcome.answer->error().starts_with("Google 연결 실패: ")) << outcome.answer->error();
}

// The browser tests' stand-in for the native side reads its command table from this file
// (names, argument keys in reading order, and per kind a value taken and one refused); here
// the real table is walked with it, and the page's unit tests walk the stand-in the same way.
Json page_fake_table() {
  std::ifstream file(std::string(PQ_SOURCE_DIR) + "/web/tests/browser/support/commands.json");
  return *parse_json(std::string(std::istreambuf_iterator<char>(file), {}));
}

TEST_F(Dispatcher, PageFakeKnowsExactlyTheseCommands) {
  const Json table = page_fake_table();
  std::vector<std::string> real, fake;
  for (auto& n : command_names()) real.emplace_back(n.name);
  for (auto& command : table.at("commands")) fake.push_back(command.at("name").get<std::string>());
  // Sorting makes the order of either table irrelevant, but the lists must still match name for
  // name, so a duplicate on one side fails too.
  std::ranges::sort(real);
  std::ranges::sort(fake);
  EXPECT_EQ(fake, real);
}

TEST_F(Dispatcher, PageFakeReadsTheArgumentsInTheRealOrderAndKinds) {
  state.categories.categories = default_categories();
  const Json table = page_fake_table();
  // Every call leaves out or spoils one argument, so no command body runs.
  for (auto& command : table.at("commands")) {
    const auto name = command.at("name").get<std::string>();
    // `given` grows by one valid argument per round. For keys a and b the calls are: nothing
    // given, a spoiled, a valid without b, then a valid with b spoiled. If the real command read b
    // first, its error would name b and the comparison would fail. A command without arguments is
    // never called here.
    Json given = Json::object();
    for (auto& argument : command.at("args")) {
      const auto key = argument.at(0).get<std::string>();
      const auto& kind = table.at("kinds").at(argument.at(1).get<std::string>());
      const auto frame = "invalid args `" + key + "` for command `" + name + "`: ";
      EXPECT_EQ(error_of(name, given), frame + "command " + name + " missing required key " + key) << name;
      // A kind without `reason` has no refused value to try, so only its missing-key error is
      // checked.
      if (kind.contains("reason")) {
        Json spoiled = given;
        spoiled[key] = kind.at("refused");
        EXPECT_EQ(error_of(name, spoiled), frame + kind.at("reason").get<std::string>()) << name;
      }
      // After the last argument the set is complete, but the loop ends before it is sent.
      given[key] = kind.at("valid");
    }
  }
}

}  // namespace
}  // namespace plumquill::core
