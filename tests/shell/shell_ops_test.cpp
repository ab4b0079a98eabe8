// The shell operations a page calls on its own window: arguments, answers, refusals.
#include "shell/shell_ops.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/fake_shell.h"

namespace plumquill::shell {
namespace {

TEST(ShellOpArgs, PositionsAndSizesAreWholePhysicalPixels) {
  EXPECT_EQ(*read_position_args(Json({{"x", -1920}, {"y", 40}})), (PhysicalPosition{-1920, 40}));
  EXPECT_EQ(*read_position_args(Json({{"x", 10.6}, {"y", 0}})), (PhysicalPosition{11, 0}));
  EXPECT_EQ(*read_size_args(Json({{"width", 360}, {"height", 360}})), (PhysicalSize{360, 360}));
  EXPECT_EQ(read_position_args(Json({{"x", "1"}, {"y", 2}})).error(), "invalid args: `x` must be a number");
  EXPECT_EQ(read_position_args(Json({{"x", 1}})).error(), "invalid args: `y` must be a number");
  EXPECT_EQ(read_position_args(Json({{"x", 1e12}, {"y", 0}})).error(), "invalid args: `x` is out of range");
  // The range is checked after rounding: 2147483647.4 rounds down to the largest int and is
  // accepted, while 2147483647.5 below rounds up to one past it and is refused.
  EXPECT_EQ(*read_position_args(Json({{"x", 2147483647.4}, {"y", -2147483648.4}})),
            (PhysicalPosition{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}));
  EXPECT_EQ(read_position_args(Json({{"x", 2147483647.5}, {"y", 0}})).error(), "invalid args: `x` is out of range");
  EXPECT_EQ(read_size_args(Json({{"width", 0}, {"height", 10}})).error(), "invalid args: the size must be positive");
  EXPECT_EQ(read_url_args(Json::object()).error(), "invalid args: `url` must be a string");
}

// Runs one operation against a fake window; the answer, and what the window was asked.
struct OpRun {
  // Declared before window, which is constructed from it; members are initialised in this order
  // and destroyed in reverse.
  testing::FakeApp app;
  std::shared_ptr<testing::FakeWindow> window = std::make_shared<testing::FakeWindow>(app, WindowConfig{.label = "quick-2"});
  std::string version = "0.1.14";
  Autostart autostart;
  std::vector<std::string> opened;
  Status dragging;
  Json clipboard;
  std::vector<std::string> titles;
  DesktopSession session;

  Result<Json> run(const std::string& op, const Json& args = Json::object()) {
    // run_shell_op answers through a callback that writes to this local, so the answer has to
    // arrive before run returns. The fakes below call back at once to make that hold. An operation
    // that stays silent is reported by name and yields a failure, so the caller never reads an
    // empty optional.
    std::optional<Result<Json>> answer;
    // The fields are filled by position, so their order must match ShellOpTarget. The lambdas read
    // the members when called, which lets a test change dragging or clipboard between two runs.
    const ShellOpTarget target{*window, version, autostart, [this] { return dragging; },
                               [this](const std::string& url, std::function<void(Status)> done) {
                                 // Recorded here, at the opener, so opened lists just the URLs
                                 // that got past the operation's own check.
                                 opened.push_back(url);
                                 done({});
                               },
                               [this](std::function<void(Json)> done) { done(clipboard); },
                               [this](const std::string& title) {
                                 titles.push_back(title);
                                 return Status{};
                               },
                               session};
    run_shell_op(op, args, target, [&](Result<Json> result) { answer = std::move(result); });
    EXPECT_TRUE(answer.has_value()) << op;
    return answer.value_or(fail("no answer"));
  }
};

TEST(ShellOps, AnswerInThePagesShapesAndRefuseWhatTheyCannotDo) {
  OpRun r;
  r.window->position = {40, -20};
  r.window->size = {360, 240};
  EXPECT_EQ(*r.run("outerPosition"), Json({{"x", 40}, {"y", -20}}));
  EXPECT_EQ(*r.run("outerSize"), Json({{"height", 240}, {"width", 360}}));
  EXPECT_EQ(r.run("currentMonitor")->at("name"), "fake");
  EXPECT_EQ(*r.run("appVersion"), "0.1.14");
  EXPECT_EQ(*r.run("setPosition", {{"x", 7.4}, {"y", 8}}), nullptr);
  EXPECT_EQ(r.window->position, (PhysicalPosition{7, 8}));
  EXPECT_EQ(r.run("setSize", {{"width", 0}, {"height", 8}}).error(), "invalid args: the size must be positive");
  // The refused setSize never reached the window, and the earlier queries leave no entry in calls
  // either.
  EXPECT_EQ(r.window->calls, std::vector<std::string>{"set_position"});
  // The window system's own refusal to drag comes back to the page with its text unchanged.
  r.dragging = fail("no button is held");
  EXPECT_EQ(r.run("startDragging").error(), "no button is held");

  EXPECT_EQ(*r.run("openUrl", {{"url", "https://example.com/a"}}), nullptr);
  EXPECT_EQ(r.run("openUrl", {{"url", "file:///etc/passwd"}}).error(), "opening this URL is not allowed: file:///etc/passwd");
  // The file URL was turned down before the opener was asked, so the list still has one entry.
  EXPECT_EQ(r.opened, std::vector<std::string>{"https://example.com/a"});
  // clipboard is still a default Json, which is null: a clipboard without a picture is an answer,
  // not an error.
  EXPECT_EQ(*r.run("clipboardPicture"), nullptr);
  r.clipboard = {{"name", "image.png"}, {"mimeType", "image/png"}, {"size", 3}, {"dataBase64", "AAEC"}};
  EXPECT_EQ(*r.run("clipboardPicture"), r.clipboard);
  EXPECT_EQ(*r.run("setTitle", {{"title", "수학"}}), nullptr);
  EXPECT_EQ(r.run("setTitle", {{"title", 3}}).error(), "invalid args: `title` must be a string");
  // One byte over the limit. The expected text spells out 256, so it has to change together with
  // kTitleLimit.
  EXPECT_EQ(r.run("setTitle", {{"title", std::string(kTitleLimit + 1, 'a')}}).error(),
            "invalid args: `title` is longer than 256 bytes");
  // Neither refused title got as far as the setter.
  EXPECT_EQ(r.titles, std::vector<std::string>{"수학"});
  EXPECT_EQ(r.run("teleport").error(), "unknown shell operation: teleport");
}

// The viewer offers the desktop's shortcut only where the session says it is wanted, and
// makes it only when asked.
TEST(ShellOps, DesktopSessionAnswersWhatTheSessionSays) {
  OpRun r;
  // A default DesktopSession needs no shortcut and reports a tray, and asking it to make one
  // fails.
  EXPECT_EQ(*r.run("desktopSession"), Json({{"shortcut", "not-needed"}, {"tray", true}}));
  EXPECT_EQ(r.run("makeDesktopShortcut").error(), "this desktop has no shortcut to make");

  auto state = DesktopSession::Shortcut::Offered;
  int made = 0;
  // The three callbacks give the shortcut's state, make the shortcut and tell whether there is a
  // tray. State and counter are captured by reference, so a successful make shows in the next
  // desktopSession answer.
  r.session = {[&] { return state; },
               [&]() -> Status {
                 // The first call succeeds and the second fails, which gives one test both
                 // outcomes.
                 if (++made == 2) return fail("GNOME 설정에 단축키를 쓸 수 없습니다");
                 state = DesktopSession::Shortcut::Made;
                 return {};
               },
               [] { return false; }};
  EXPECT_EQ(*r.run("desktopSession"), Json({{"shortcut", "offered"}, {"tray", false}}));
  EXPECT_EQ(*r.run("makeDesktopShortcut"), nullptr);
  EXPECT_EQ(*r.run("desktopSession"), Json({{"shortcut", "made"}, {"tray", false}}));
  // The state is already Made, yet the request still reaches the maker, and its failure text is
  // passed on as it is.
  EXPECT_EQ(r.run("makeDesktopShortcut").error(), "GNOME 설정에 단축키를 쓸 수 없습니다");
}

}  // namespace
}  // namespace plumquill::shell
