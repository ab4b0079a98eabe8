// Category lists from the script service are taken only when every entry is one the page
// could have written: they reach storage, the native side and the windows' colours.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, invokeCommand, resetBridge } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));

const { initContext } = await import("../../src/context");
const { CATEGORIES_KEY, DEFAULT_CATEGORIES, loadCategories } = await import("../../src/store/categories");
const { texts } = await import("../../src/texts");
const { API_TOKEN_KEY, WEB_APP_URL_KEY } = await import("../../src/sync/mode");
const { fetchServiceCategories, readServiceCategories } = await import("../../src/sync/legacy/categories");

let storage: MemoryStorage;

const entry = (slot: unknown, name: unknown = `분류 ${String(slot)}`, color: unknown = "#cfe9ff") => ({ slot, name, color });

beforeEach(() => {
  storage = installStorage();
  resetBridge();
  storage.setItem(WEB_APP_URL_KEY, "https://script.google.com/macros/s/d/exec");
  storage.setItem(API_TOKEN_KEY, "token-0123456789abcdef0123456789abcdef");
  initContext("main", loadCategories());
});

describe("reading the service's category list", () => {
  it.each([
    { name: "nine categories", reply: DEFAULT_CATEGORIES.map((category) => ({ ...category })) },
    { name: "an empty list", reply: [] },
    { name: "short, long-form and alpha colours", reply: [entry(1, "a", "#abc"), entry(2, "b", "#AABBCCDD"), entry(3, "c", "#abcd")] },
    { name: "a 40-character name", reply: [entry(4, "가".repeat(40))] },
  ])("takes $name", ({ reply }) => {
    expect(readServiceCategories(reply)).toEqual(reply);
  });

  it("keeps only the three fields", () => {
    expect(readServiceCategories([{ ...entry(1), id: "x", style: "x" }])).toEqual([entry(1)]);
  });

  it.each([
    { name: "not a list", reply: { categories: [] } },
    { name: "null", reply: null },
    { name: "an entry that is not an object", reply: ["업무"] },
    { name: "slot 0", reply: [entry(0)] },
    { name: "slot 10", reply: [entry(10)] },
    { name: "a fractional slot", reply: [entry(1.5)] },
    { name: "a slot in words", reply: [entry("3")] },
    { name: "a repeated slot", reply: [entry(2, "a"), entry(2, "b")] },
    { name: "an empty name", reply: [entry(1, "")] },
    { name: "a blank name", reply: [entry(1, "   ")] },
    { name: "a 41-character name", reply: [entry(1, "가".repeat(41))] },
    { name: "a name that is not text", reply: [entry(1, 5)] },
    { name: "a colour by name", reply: [entry(1, "a", "red")] },
    { name: "a colour with CSS in it", reply: [entry(1, "a", "#fff;background:url(https://x)")] },
    { name: "five hex digits", reply: [entry(1, "a", "#12345")] },
  ])("refuses the whole list for $name", ({ reply }) => {
    expect(() => readServiceCategories(reply)).toThrow(texts.serviceCategoriesInvalid());
  });
});

describe("the start-up fetch", () => {
  const serviceList = [entry(1, "업무", "#112233"), entry(2, "수학", "#445566")];

  it("a different list is stored, told to the native side and to every window", async () => {
    invokeCommand.mockResolvedValueOnce(serviceList);
    await fetchServiceCategories();
    expect(JSON.parse(storage.getItem(CATEGORIES_KEY)!)).toEqual(serviceList);
    const adopted = loadCategories();
    expect(adopted.slice(0, 2)).toEqual(serviceList);
    expect(invokeCommand).toHaveBeenCalledWith("set_category_state", { categories: adopted });
    expect(emitEvent).toHaveBeenCalledWith("categories-changed", adopted);
  });

  it("the window's own list changes nothing", async () => {
    invokeCommand.mockResolvedValueOnce(loadCategories());
    await fetchServiceCategories();
    expect(storage.getItem(CATEGORIES_KEY)).toBeNull();
    expect(emitEvent).not.toHaveBeenCalled();
  });

  it("a list that does not pass is refused before anything is stored", async () => {
    invokeCommand.mockResolvedValueOnce([entry(1, "업무", "javascript:alert(1)")]);
    await expect(fetchServiceCategories()).rejects.toBe(texts.serviceCategoriesInvalid());
    expect(storage.getItem(CATEGORIES_KEY)).toBeNull();
    expect(invokeCommand).toHaveBeenCalledTimes(1);
    expect(emitEvent).not.toHaveBeenCalled();
  });
});
