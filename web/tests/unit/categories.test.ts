import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage } from "./memoryStorage";
import { DEFAULT_CATEGORIES, loadCategories } from "../../src/store/categories";
import { initContext, context, setCategoryList } from "../../src/context";
import { randomUuid } from "../../src/store/ids";
import { listCategory } from "../../src/views/view";

vi.mock("../../src/shell", () => import("./shellMock"));

beforeEach(() => {
  installStorage();
});

const entries = (count: number) =>
  Array.from({ length: count }, (_, index) => ({ slot: index + 1, name: `n${index + 1}`, color: "#000000" }));

describe("loadCategories", () => {
  it.each([
    { name: "missing key", stored: null, names: DEFAULT_CATEGORIES.map((entry) => entry.name) },
    { name: "an object", stored: "{}", names: DEFAULT_CATEGORIES.map((entry) => entry.name) },
    { name: "text that is not JSON", stored: "{oops", names: DEFAULT_CATEGORIES.map((entry) => entry.name) },
    { name: "twelve entries keep the first nine", stored: JSON.stringify(entries(12)), names: entries(9).map((e) => e.name) },
    {
      name: "slots 1 to 8 get the default ninth",
      stored: JSON.stringify(entries(8)),
      names: [...entries(8).map((e) => e.name), "카테고리 9"],
    },
    {
      name: "a text slot counts as its number and sorts by it",
      stored: JSON.stringify([{ slot: 5, name: "five" }, { slot: "3", name: "three" }]),
      names: ["해야할 일", "카테고리 2", "three", "업무포털", "five", "카테고리 6", "학급 전달", "수학", "카테고리 9"],
    },
  ])("$name", ({ stored, names }) => {
    if (stored !== null) localStorage.setItem("plumquill-categories", stored);
    const list = loadCategories();
    expect(list.map((entry) => entry.name)).toEqual(names);
    expect(list.map((entry) => Number(entry.slot))).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it.each([
    {
      name: "entries that are no categories are left out",
      stored: [null, 7, "x", [], { slot: 2, name: "" }, { slot: 10, name: "ten" }, { slot: 2.5, name: "half" }, { name: "none" }],
      kept: [],
    },
    { name: "a name over 40 characters is no category", stored: [{ slot: 3, name: "긴".repeat(41), color: "#123456" }], kept: [] },
    {
      name: "a colour that is no hex colour takes its slot's default",
      stored: [
        { slot: 4, name: "four", color: "url(http://127.0.0.1:9/x)" },
        { slot: 6, name: "six", color: "red" },
        { slot: 7, name: "seven", color: 7 },
        { slot: 8, name: "eight", color: "#abc" },
      ],
      kept: [
        { slot: 4, name: "four", color: "#e8d8ff" },
        { slot: 6, name: "six", color: "#ffd6e7" },
        { slot: 7, name: "seven", color: "#d9f1ee" },
        { slot: 8, name: "eight", color: "#abc" },
      ],
    },
    { name: "a text slot is stored as its number", stored: [{ slot: "5", name: "five", color: "#000" }], kept: [{ slot: 5, name: "five", color: "#000" }] },
  ])("$name", ({ stored, kept }) => {
    localStorage.setItem("plumquill-categories", JSON.stringify(stored));
    const keptSlots = new Set(kept.map((entry) => entry.slot));
    expect(loadCategories()).toEqual(
      [...kept, ...DEFAULT_CATEGORIES.filter((entry) => !keptSlots.has(entry.slot))].sort((a, b) => a.slot - b.slot),
    );
  });

  it.each([
    {
      name: "the former ninth moved up to slot 8",
      stored: [...entries(7), { slot: 8, name: "카테고리 9", color: "#f0e1ca" }],
      added: [{ slot: 9, name: "카테고리 10", color: "#f0e1ca" }],
    },
    {
      name: "a default's name on another slot, and the slot's own number taken too",
      stored: [
        { slot: 1, name: "업무포털", color: "#000000" },
        { slot: 2, name: " 카테고리 4 ", color: "#000000" },
        ...entries(9).slice(2, 3),
        ...entries(9).slice(4),
      ],
      added: [{ slot: 4, name: "카테고리 5", color: "#e8d8ff" }],
    },
  ])("a default whose name is taken takes a free one: $name", ({ stored, added }) => {
    localStorage.setItem("plumquill-categories", JSON.stringify(stored));
    const list = loadCategories();
    expect(list.filter((entry) => added.some((a) => a.slot === entry.slot))).toEqual(added);
    const names = list.map((entry) => String(entry.name).trim());
    expect(new Set(names).size).toBe(names.length);
  });

  it("the ninth default keeps its colour", () => {
    localStorage.setItem("plumquill-categories", JSON.stringify(entries(8)));
    expect(loadCategories()[8]).toEqual({ slot: 9, name: "카테고리 9", color: "#f0e1ca" });
  });
});

describe("window category", () => {
  it("a category window keeps its name when a new list drops its slot", () => {
    initContext("category-5", loadCategories());
    expect(context.windowCategory).toBe("쿨 메시지");
    setCategoryList(DEFAULT_CATEGORIES.filter((entry) => entry.slot !== 5).map((entry) => ({ ...entry })));
    expect(context.windowCategory).toBe("쿨 메시지");
    setCategoryList([{ slot: 5, name: "renamed", color: "#fff" }]);
    expect(context.windowCategory).toBe("renamed");
  });
});

describe("listCategory", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    { name: "a post-it window shows its own category", label: "category-8", filter: "", expected: "수학" },
    { name: "the unclassified window shows its own category", label: "unclassified", filter: "수학", expected: "미분류" },
    { name: "the viewer shows its filter", label: "viewer", filter: "수학", expected: "수학" },
    { name: "the viewer without a filter shows every category", label: "viewer", filter: "", expected: "" },
  ])("$name", ({ label, filter, expected }) => {
    vi.stubGlobal("document", { getElementById: (id: string) => (id === "viewerCategory" ? { value: filter } : null) });
    initContext(label, loadCategories());
    expect(listCategory()).toBe(expected);
  });
});

describe("randomUuid", () => {
  it("builds version-4 UUIDs from random bytes where randomUUID is missing", () => {
    const seen = new Set<string>();
    for (let index = 0; index < 50; index += 1) {
      const id = randomUuid({ getRandomValues: (array) => crypto.getRandomValues(array) });
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      seen.add(id);
    }
    expect(seen.size).toBe(50);
  });
});
