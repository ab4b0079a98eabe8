// The engine every backend drives, here on a loop the test turns: events go to one page at a
// time, a slow page holds the others back only so long, a payload is made once for every page.
#include "shell/engine.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <span>

namespace plumquill::shell {
namespace {

class TextPayload final : public PagePayload {
 public:
  explicit TextPayload(std::string text) : text(std::move(text)) {}
  std::string text;
};

// A page that records what it was handed and answers when the test says so.
class Page final : public PageWindow {
 public:
  explicit Page(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  Status show() override { return {}; }
  Status hide() override { return {}; }
  Status close() override { return {}; }
  Status set_focus() override { return {}; }
  Status webview_set_focus() override { return {}; }
  Status notify_webview_parent_moved() override { return {}; }
  Status set_size(PhysicalSize) override { return {}; }
  Status set_position(PhysicalPosition) override { return {}; }
  Result<bool> is_visible() override { return true; }
  Result<std::optional<Monitor>> current_monitor() override { return std::nullopt; }
  Result<PhysicalPosition> outer_position() override { return PhysicalPosition{}; }
  Result<PhysicalSize> outer_size() override { return PhysicalSize{}; }
  Status start_dragging() override { return {}; }
  Status set_title(const std::string&) override { return {}; }

  bool deliver(const std::string& event, const PagePayloadHandle& payload, std::function<void()> handled) override {
    events.push_back(event + ":" + static_cast<const TextPayload&>(*payload).text);
    payloads.push_back(payload.get());
    answer = std::move(handled);
    return true;
  }
  // The page has run the last event it was handed.
  void ran() { std::exchange(answer, {})(); }

  std::vector<std::string> events;           // "event:payload"
  std::vector<const PagePayload*> payloads;  // the payload of each event, as handed over
  std::function<void()> answer;

 private:
  std::string label_;
};

// The engine on a loop of posted tasks and timers that the test runs.
class TestEngine final : public AppEngine {
 public:
  TestEngine() : AppEngine({}, {}) {}

  WindowHandle get_window(std::string_view) override { return nullptr; }
  Result<WindowHandle> build_window(const WindowConfig&) override { return fail("no windows here"); }
  void run_on_main(std::function<void()> task) override { task(); }
  bool on_main_thread() const override { return true; }
  void exit(int) override {}
  Status act(std::function<Status()> action) override { return action(); }

  // Runs what was posted by the last turn; answers whether there was anything.
  bool turn() {
    if (posted.empty()) return false;
    auto task = std::move(posted.front());
    posted.pop_front();
    task();
    return true;
  }
  void run_until_idle() {
    while (turn()) {
    }
  }
  void fire_timers() {
    auto due = std::exchange(timers, {});
    for (auto& [id, fire] : due) fire();
  }

  std::vector<std::shared_ptr<Page>> windows;
  std::deque<std::function<void()>> posted;
  std::map<std::uint64_t, std::function<void()>> timers;
  std::vector<unsigned> timer_lengths;
  int payloads_made = 0;
  bool payloads_fail = false;

 protected:
  std::vector<std::shared_ptr<PageWindow>> pages() override { return {windows.begin(), windows.end()}; }
  Result<PagePayloadHandle> page_payload(std::string_view payload) override {
    ++payloads_made;
    if (payloads_fail) return fail("no room");
    return std::make_shared<TextPayload>(std::string(payload));
  }
  void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  std::uint64_t start_timer(unsigned ms, std::function<void()> fire) override {
    timer_lengths.push_back(ms);
    timers.emplace(++last_timer_, std::move(fire));
    return last_timer_;
  }
  void cancel_timer(std::uint64_t id) override { timers.erase(id); }
  void open_url(const std::string&, std::function<void(Status)> done) override { done({}); }
  void clipboard_picture(std::function<void(Json)> done) override { done(nullptr); }

 private:
  std::uint64_t last_timer_ = 0;
};

struct ShellEngine : ::testing::Test {
  ShellEngine() {
    for (const char* label : {"main", "quick-2", "board"}) engine.windows.push_back(std::make_shared<Page>(label));
  }
  std::vector<std::size_t> counts() {
    std::vector<std::size_t> n;
    for (auto& page : engine.windows) n.push_back(page->events.size());
    return n;
  }
  TestEngine engine;
};

TEST_F(ShellEngine, AnEventGoesToOnePageAtATimeEachOnceThePageBeforeHasRunIt) {
  ASSERT_TRUE(engine.emit("saved", Json{{"n", 1}}));
  ASSERT_TRUE(engine.emit("saved", Json{{"n", 2}}));
  engine.run_until_idle();
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 0, 0}));
  engine.windows[0]->ran();
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 0}));
  engine.windows[1]->ran();
  engine.windows[2]->ran();
  engine.run_until_idle();
  // The second event follows the first round, in the order sent.
  EXPECT_EQ(counts(), (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(engine.windows[0]->events, (std::vector<std::string>{R"(saved:{"n":1})", R"(saved:{"n":2})"}));
  EXPECT_EQ(engine.timers.size(), 1u);  // the answered waits' deadlines are gone
}

TEST_F(ShellEngine, APageThatDoesNotAnswerHoldsTheOthersBackOnlyUntilTheDeadline) {
  ASSERT_TRUE(engine.emit("saved", Json(1)));
  engine.run_until_idle();
  ASSERT_EQ(engine.timer_lengths, (std::vector<unsigned>{1000}));
  engine.fire_timers();
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 0}));
  // The late answer of the first page ends no other page's wait.
  engine.windows[0]->ran();
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 0}));
  engine.windows[1]->ran();
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 1}));
}

TEST_F(ShellEngine, APayloadIsMadeOnceAndEveryPageIsHandedThatOne) {
  std::string text;
  while (text.size() < 4 * 1024 * 1024) text += "메모";  // a note store's size
  const Json payload(text);
  ASSERT_TRUE(engine.emit("store", payload));
  for (auto& page : engine.windows) {
    engine.run_until_idle();
    page->ran();
  }
  EXPECT_EQ(engine.payloads_made, 1);
  for (auto& page : engine.windows) {
    EXPECT_EQ(page->events, std::vector<std::string>{"store:" + dump_json(payload)});
    EXPECT_EQ(page->payloads, std::vector<const PagePayload*>{engine.windows[0]->payloads[0]});
  }
}

// An event that cannot be handed on is said to have failed, and no page gets any of it.
TEST_F(ShellEngine, AnEventThatCannotBeMadeFailsAndReachesNoPage) {
  engine.payloads_fail = true;
  EXPECT_FALSE(engine.emit("saved", Json(1)));
  engine.payloads_fail = false;
  EXPECT_FALSE(engine.emit(std::string_view("sa\0ved", 6), Json(1)));
  engine.run_until_idle();
  EXPECT_EQ(counts(), (std::vector<std::size_t>{0, 0, 0}));
}

// Only the embedded page's own origin speaks to the native side: a frame or page from
// anywhere else (another scheme, a host that merely begins like ours) is refused unheard.
TEST_F(ShellEngine, MessagesFromAnyOtherOriginAreRefused) {
  const std::u16string text = u"{\"kind\":\"emit\",\"window\":\"main\",\"event\":\"saved\",\"payload\":1}";
  const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
  const struct {
    const char* uri;
    bool heard;
  } cases[] = {
      {"plumquill://localhost/index.html?window=main", true},
      {"PLUMQUILL://LOCALHOST/index.html?window=main", true},
      {"https://evil.example/index.html?window=main", false},
      {"plumquill://localhost.evil.example/index.html", false},
      {"plumquill://localhostx/index.html", false},
      {"about:blank", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri ? c.uri : "(no address)");
    std::string envelope;
    engine.accept({engine.windows[0], c.uri, bytes, nullptr}, [&](std::string answer) { envelope = std::move(answer); });
    engine.run_until_idle();
    for (auto& page : engine.windows)
      if (page->answer) page->ran();
    engine.run_until_idle();
    EXPECT_EQ(envelope, c.heard ? R"({"ok":null})" : R"({"error":"message refused"})");
    EXPECT_EQ(engine.windows[0]->events.size(), c.heard ? 1u : 0u);
    engine.windows[0]->events.clear();
  }
}

}  // namespace
}  // namespace plumquill::shell
