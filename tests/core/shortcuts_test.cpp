// The shortcut texts and ids, the default table, what a press does, and putting the
// page's bindings into force.
#include <gtest/gtest.h>

#include "core/global_shortcuts.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

using testing::DesktopFixture;
using Kind = WindowAction::Kind;

// Expected values spell out the bits: Alt is 0x0001, Ctrl 0x0008, Shift 0x0200 and Super 0x2000,
// or-ed together whatever their order in the text. Letters count up from KeyA at 19, digits from
// Digit0 at 5 and the number pad from Numpad0 at 84, so KeyN is 19 + 13 = 32. The lower-case row
// shows that case does not matter and that "control" works as well as "Ctrl".
TEST(ShortcutText, ParsesToTheIdScheme) {
  struct Case {
    std::string text;
    std::uint32_t modifiers;
    std::uint8_t key;
  } cases[] = {
      {"Ctrl+Alt+KeyN", 0x0009, 32},          {"Ctrl+Alt+KeyB", 0x0009, 20},
      {"Ctrl+Alt+KeyM", 0x0009, 31},          {"Ctrl+Alt+KeyA", 0x0009, 19},
      {"Ctrl+Super+Alt+Digit0", 0x2009, 5},   {"Ctrl+Super+Alt+Numpad9", 0x2009, 93},
      {"Shift+Alt+KeyN", 0x0201, 32},         {"Ctrl+Shift+Digit7", 0x0208, 12},
      {"Ctrl+Shift+Alt+Numpad0", 0x0209, 84}, {"control+alt+keyz", 0x0009, 44},
      {"Super+KeyA", 0x2000, 19},
  };
  for (const auto& c : cases) {
    auto parsed = shell::parse_shortcut(c.text);
    // Dereferencing a failed parse would be invalid, so this has to stop the test and not merely
    // record a failure.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    // The id holds the modifiers in its upper 16 bits and the key below them. Digit7 with
    // Ctrl+Shift gives 0x0208 << 16 | 12, which is 0x0208000C.
    EXPECT_EQ(*parsed, (shell::Shortcut{c.modifiers, c.key, (c.modifiers << 16) | c.key})) << c.text;
  }
  // Each text breaks one rule: no key at all, an empty part between or after plus signs, a
  // modifier after the key, an unknown key or modifier name, or extra characters after a valid key
  // name.
  for (std::string bad : {"", "Ctrl+Alt", "Ctrl++KeyN", "Ctrl+Alt+KeyN+Shift", "Ctrl+Alt+Enter", "Hyper+KeyN",
                          "Ctrl+Alt+KeyNN", "Ctrl+Alt+Digit10", "Ctrl+Alt+"})
    EXPECT_FALSE(shell::parse_shortcut(bad)) << bad;
}

// The page builds its default bindings from texts; they must land on the same ids.
TEST(DefaultShortcuts, MatchThePageDefaultsInTableOrder) {
  // Order matters because the loop below compares by index. The four single actions take 0 to 3,
  // then category n has its Digit entry at 4 + 2n and its Numpad entry at 5 + 2n, so Numpad9 ends
  // the table at 23.
  std::vector<std::pair<std::string, std::string>> page{
      {"quick", "Ctrl+Alt+KeyN"}, {"banner", "Ctrl+Alt+KeyB"}, {"viewer", "Ctrl+Alt+KeyM"}, {"board", "Ctrl+Alt+KeyA"}};
  for (int n = 0; n <= 9; ++n) {
    page.push_back({"category-" + std::to_string(n), "Ctrl+Super+Alt+Digit" + std::to_string(n)});
    page.push_back({"category-" + std::to_string(n), "Ctrl+Super+Alt+Numpad" + std::to_string(n)});
  }
  const auto& table = default_shortcuts();
  // Both lists are indexed with the same i below, so a difference in length must end the test
  // here.
  ASSERT_EQ(table.size(), page.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto parsed = shell::parse_shortcut(page[i].second);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(table[i].action, page[i].first) << i;
    EXPECT_EQ(table[i].id, parsed->id) << page[i].second;
    EXPECT_EQ(table[i].modifiers, parsed->modifiers);
    EXPECT_EQ(table[i].key, parsed->key);
  }
  // A literal id pins the scheme itself: 0x0009 << 16 | 32. The loop alone would still pass if the
  // parser and the table changed in the same way.
  EXPECT_EQ(table[0].id, 0x00090020u);
}

// The prefix may repeat, one plus sign and leading zeros are accepted, and the number must fit in
// 0 to 255. Values above 9 still count as a slot here; category-10 is turned down only when a
// press is mapped to a window.
TEST(CategoryAction, ReadsAnUnsignedByteAfterThePrefixes) {
  struct Case {
    std::string action;
    std::optional<std::uint8_t> slot;
  } cases[] = {
      {"category-3", 3},    {"category-+3", 3},  {"category-03", 3},  {"category-category-3", 3},
      {"category-255", 255}, {"category-0", 0},  {"category-", {}},   {"category-+", {}},
      {"category--3", {}},  {"category-3a", {}}, {"category-256", {}}, {"category- 3", {}},
      {"category-++3", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(category_action_slot(c.action), c.slot) << c.action;
}

class ShortcutPressTest : public ::testing::Test, public DesktopFixture {
 protected:
  // Replaces the whole map with a single entry under id 7, so no press depends on an action left
  // by an earlier one.
  std::optional<WindowAction> press(std::string action) {
    state.shortcut_actions.actions = {{7, std::move(action)}};
    return shortcut_action(state, 7);
  }
};

// Action names are matched with case, so "Quick" gives nothing. The window label is built from the
// parsed number and not copied from the action: "category-+03" reads as 3 and toggles
// "category-3", while slot 0 goes to "unclassified".
TEST_F(ShortcutPressTest, MapsActionsToWindowActions) {
  struct Case {
    std::string action;
    std::optional<WindowAction> expected;
  } cases[] = {
      {"quick", WindowAction{Kind::QuickWalk, {}}},
      {"banner", WindowAction{Kind::BannerWalk, {}}},
      {"viewer", WindowAction{Kind::Toggle, "viewer"}},
      {"board", WindowAction{Kind::Toggle, "board"}},
      {"category-0", WindowAction{Kind::Toggle, "unclassified"}},
      {"category-3", WindowAction{Kind::Toggle, "category-3"}},
      {"category-+03", WindowAction{Kind::Toggle, "category-3"}},
      {"category-category-9", WindowAction{Kind::Toggle, "category-9"}},
      {"Quick", std::nullopt},
      {"category-10", std::nullopt},
      {"something", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(press(c.action), c.expected) << c.action;
  EXPECT_EQ(shortcut_action(state, 8), std::nullopt);  // not mapped
}

TEST_F(ShortcutPressTest, CategoryPressesFollowCategoryState) {
  // Only slots 1 and 5 exist now, so the same "category-3" that worked with the fixture's own
  // categories yields no action.
  state.categories.categories = {{1, "a", "#fff"}, {5, "b", "#fff"}};
  EXPECT_EQ(press("category-3"), std::nullopt);
  EXPECT_EQ(press("category-5"), (WindowAction{Kind::Toggle, "category-5"}));
  state.categories.categories.clear();
  // Slot 0 does not depend on a stored category, so it still answers after the list has been
  // emptied.
  EXPECT_EQ(press("category-0"), (WindowAction{Kind::Toggle, "unclassified"}));
}

TEST_F(ShortcutPressTest, APressActsOnceAndItsReleaseNothing) {
  auto main = present("main", false);
  state.shortcut_actions.actions = {{7, "quick"}};
  // The release is sent first. If it started a walk too, there would be two walks and more than
  // the one expected focus event.
  on_global_shortcut(app, desktop, 7, shell::ShortcutState::Released);
  on_global_shortcut(app, desktop, 7, shell::ShortcutState::Pressed);
  ASSERT_TRUE(testing::eventually([&] {
    // The walk runs on another thread and works under the lifecycle lock, so the window and the
    // events are read while holding it.
    std::lock_guard g(state.window_lifecycle.lock);
    return main->visible;
  }));
  std::lock_guard g(state.window_lifecycle.lock);
  EXPECT_EQ(event_names(), std::vector<std::string>{"quick-input-focus"});
}

class ApplyBindingsTest : public ::testing::Test, public DesktopFixture {
 protected:
  // The raw pointer is taken before ownership moves to the desktop, and it stays usable only while
  // desktop.shortcuts holds that object. The "old" entry lets a test tell a replaced map from one
  // that was kept.
  ApplyBindingsTest() {
    auto owned = std::make_unique<testing::FakeShortcutService>();
    service = owned.get();
    desktop.shortcuts = std::move(owned);
    state.shortcut_actions.actions = {{1, "old"}};
  }
  testing::FakeShortcutService* service;
};

TEST_F(ApplyBindingsTest, ReportsTextsThatDidNotParseOrRegisterAndMapsTheRest) {
  // Makes the service refuse Ctrl+Alt+KeyB, a text that parses well, so that a refused
  // registration and a failed parse are both seen in one call.
  service->refused.insert(shell::shortcut_id(0x0009, 20));
  auto answer = apply_shortcut_bindings(app, desktop,
                                        {{"quick", "Ctrl+Alt+KeyN"},
                                         {"banner", "Ctrl+Alt+KeyB"},
                                         {"viewer", "Ctrl+Alt+Nope"},
                                         {"board", "Shift+Alt+KeyA"},
                                         {"anything", "Shift+Alt+KeyA"}});
  ASSERT_TRUE(answer);
  // Both kinds of failure come back in one list, as the texts the caller passed in. The call
  // itself still succeeds, since one bad binding does not stop the others.
  EXPECT_EQ(*answer, Json::parse(R"(["Ctrl+Alt+KeyB","Ctrl+Alt+Nope"])"));
  // A later binding with the same id replaces the earlier action.
  EXPECT_EQ(state.shortcut_actions.actions,
            (std::unordered_map<std::uint32_t, std::string>{{shell::shortcut_id(0x0009, 32), "quick"},
                                                            {shell::shortcut_id(0x0201, 19), "anything"}}));
}

// Old registrations are dropped even when there is nothing to put in their place, which is how the
// page can switch every shortcut off.
TEST_F(ApplyBindingsTest, AnEmptyListLeavesNothingRegistered) {
  auto answer = apply_shortcut_bindings(app, desktop, {});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Json::array());
  EXPECT_TRUE(state.shortcut_actions.actions.empty());
  EXPECT_EQ(service->unregister_calls, 1);
}

// Unregistering comes before any registration and before the map changes. When it fails, nothing
// new is registered and the old ids keep their actions, so the map still fits what the service may
// hold.
TEST_F(ApplyBindingsTest, AFailedUnregisterFailsWithTheServiceTextAndKeepsTheMap) {
  service->unregister_failure = "the service is gone";
  auto answer = apply_shortcut_bindings(app, desktop, {{"quick", "Ctrl+Alt+KeyN"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the service is gone");
  EXPECT_TRUE(service->registered.empty());
  EXPECT_EQ(state.shortcut_actions.actions.at(1), "old");
}

TEST_F(ShortcutPressTest, DefaultRegistrationLeavesRefusedCombinationsOut) {
  testing::FakeShortcutService service;
  service.refused.insert(default_shortcuts()[0].id);
  register_default_shortcuts(service, state.shortcut_actions);
  // The table has 24 entries and one was refused, which leaves 23. Digit and Numpad entries of a
  // category count separately because their ids differ.
  EXPECT_EQ(state.shortcut_actions.actions.size(), 23u);
  EXPECT_FALSE(state.shortcut_actions.actions.contains(default_shortcuts()[0].id));
  EXPECT_EQ(state.shortcut_actions.actions.at(default_shortcuts()[23].id), "category-9");

  // With every id refused the map ends up empty, so a second registration replaces the earlier
  // entries and does not add to them.
  for (const auto& d : default_shortcuts()) service.refused.insert(d.id);
  register_default_shortcuts(service, state.shortcut_actions);
  EXPECT_TRUE(state.shortcut_actions.actions.empty());
}

}  // namespace
}  // namespace plumquill::core
