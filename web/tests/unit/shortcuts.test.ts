// The stored modifier pairs and the 24 bindings built from them.
import { beforeEach, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";

vi.mock("../../src/shell", () => import("./shellMock"));

const { SHORTCUT_SETTINGS_KEY, buildShortcutBindings, loadShortcutSettings } = await import("../../src/views/categories/shortcuts");

let storage: MemoryStorage;
beforeEach(() => {
  storage = installStorage();
});

const DEFAULTS = { commandModifier: "Ctrl+Alt", numberModifier: "Ctrl+Super+Alt" };

it.each([
  { name: "missing", stored: null, read: DEFAULTS },
  { name: "null", stored: "null", read: DEFAULTS },
  { name: "not JSON", stored: "{Ctrl", read: DEFAULTS },
  { name: "a number", stored: "7", read: DEFAULTS },
  { name: "one pair", stored: '{"numberModifier":"Shift+Alt"}', read: { ...DEFAULTS, numberModifier: "Shift+Alt" } },
  { name: "a pair that is not text", stored: '{"commandModifier":3,"numberModifier":"Ctrl+Alt"}', read: { ...DEFAULTS, numberModifier: "Ctrl+Alt" } },
])("stored settings $name read as $read", ({ stored, read }) => {
  if (stored !== null) storage.setItem(SHORTCUT_SETTINGS_KEY, stored);
  expect(loadShortcutSettings()).toEqual(read);
});

it("the defaults give the four commands, then each number by its digit and its keypad key", () => {
  const shortcuts = buildShortcutBindings(DEFAULTS).map(({ action, shortcut }) => `${action} ${shortcut}`);
  const numbers = Array.from({ length: 10 }, (_, n) => [
    `category-${n} Ctrl+Super+Alt+Digit${n}`,
    `category-${n} Ctrl+Super+Alt+Numpad${n}`,
  ]).flat();
  expect(shortcuts).toEqual(["quick Ctrl+Alt+KeyN", "banner Ctrl+Alt+KeyB", "viewer Ctrl+Alt+KeyM", "board Ctrl+Alt+KeyA", ...numbers]);
});
