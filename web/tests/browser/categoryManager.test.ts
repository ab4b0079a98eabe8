// The viewer's category manager and shortcut settings in real pages: the rows, the checks,
// the saves of each synchronisation, and every open window following the new list.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { textOf } from "./listSupport";

let harness: Harness;
let viewer: Page;
let third: Page;
let quick: Page;

const DEFAULT_NAMES = ["해야할 일", "카테고리 2", "카테고리 3", "업무포털", "쿨 메시지", "카테고리 6", "학급 전달", "수학", "카테고리 9"];
const SERVICE = { url: "https://script.google.com/macros/s/d/exec", token: "t".repeat(32) };

beforeAll(async () => {
  harness = await openHarness();
  viewer = await harness.fake.open(harness.server.origin, "viewer");
  third = await harness.fake.open(harness.server.origin, "category-3");
  quick = await harness.fake.open(harness.server.origin, "quick-2");
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  await viewer.evaluate(() => {
    for (const key of ["plumquill-categories", "plumquill-cloud-session-v1", "plumquill-cloud-category-dirty-v1", "plumquill-web-app-url", "plumquill-api-token", "plumquill-shortcut-settings"]) {
      localStorage.removeItem(key);
    }
  });
  await viewer.evaluate(() => document.getElementById("categoryManagerPanel")!.classList.remove("show"));
  harness.fake.calls.length = 0;
  harness.fake.emitted.length = 0;
});

async function openManager(): Promise<void> {
  await viewer.click("#categoryManageButton");
  await viewer.waitForSelector("#categoryManagerPanel.show");
}

const rowNames = () => viewer.$$eval("#categoryRows .category-row input[type=text]", (inputs) => inputs.map((input) => (input as HTMLInputElement).value));
const rowSlots = () => viewer.$$eval("#categoryRows .category-slot", (slots) => slots.map((slot) => slot.textContent));
const nameField = (position: number) => `#categoryRows .category-row:nth-child(${position}) input[type=text]`;
const colourField = (position: number) => `#categoryRows .category-row:nth-child(${position}) input[type=color]`;
const managerOpen = () => viewer.evaluate(() => document.getElementById("categoryManagerPanel")!.classList.contains("show"));

async function setColour(position: number, colour: string): Promise<void> {
  await viewer.$eval(
    colourField(position),
    (input, colour) => {
      (input as HTMLInputElement).value = colour;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    colour,
  );
}

/** Waits until a window's page holds the given name for slot 3 (its select's options are
 *  unclassified, then the slots in order). */
const thirdFollows = (page: Page, name: string) =>
  page.waitForFunction((name) => document.querySelectorAll("#categoryInput option")[3]?.textContent === name, name);

describe("rows", () => {
  it("one row per category, its fields labelled by position; the add button is off with nine", async () => {
    await openManager();
    expect(await rowNames()).toEqual(DEFAULT_NAMES);
    const third = await viewer.$eval("#categoryRows .category-row:nth-child(3)", (row) => ({
      classes: [...row.children].map((child) => `${child.tagName.toLowerCase()}.${child.className}`),
      name: row.querySelector("input[type=text]")!.getAttribute("aria-label"),
      limit: (row.querySelector("input[type=text]") as HTMLInputElement).maxLength,
      colour: [(row.querySelector("input[type=color]") as HTMLInputElement).value, row.querySelector("input[type=color]")!.getAttribute("aria-label")],
      remove: [row.querySelector("button")!.textContent, row.querySelector("button")!.title],
    }));
    expect(third).toEqual({
      classes: ["span.category-slot", "input.", "input.", "button.category-row-delete"],
      name: "3번 카테고리 이름",
      limit: 40,
      colour: ["#ffe0b5", "3번 카테고리 색상"],
      remove: ["🗑", "이 카테고리 삭제 · 메모는 미분류로 이동"],
    });
    expect(await viewer.$eval("#categoryAddRowButton", (button) => (button as HTMLButtonElement).disabled)).toBe(true);
  });

  it("a delete renumbers the rest; adding refills up to nine with the palette, then stops", async () => {
    await openManager();
    await viewer.click("#categoryRows .category-row:nth-child(3) .category-row-delete");
    expect(await rowSlots()).toEqual(["1", "2", "3", "4", "5", "6", "7", "8"]);
    expect((await rowNames())[2]).toBe("업무포털");
    await viewer.click("#categoryAddRowButton");
    expect((await rowNames())[8]).toBe("새 카테고리 9");
    expect(await viewer.$eval(colourField(9), (input) => (input as HTMLInputElement).value)).toBe("#f0e1ca");
    expect(await viewer.$eval("#categoryAddRowButton", (button) => (button as HTMLButtonElement).disabled)).toBe(true);
  });

  it("each opening starts at the top; closing gives the focus back to the manager's button", async () => {
    await openManager();
    await viewer.evaluate(() => (document.getElementById("categoryManagerPanel")!.scrollTop = 10_000));
    expect(await viewer.evaluate(() => document.getElementById("categoryManagerPanel")!.scrollTop)).toBeGreaterThan(0);
    await viewer.click("#categoryManagerCloseButton");
    expect(await viewer.evaluate(() => document.activeElement?.id)).toBe("categoryManageButton");
    await openManager();
    expect(await viewer.evaluate(() => document.getElementById("categoryManagerPanel")!.scrollTop)).toBe(0);
    await viewer.keyboard.press("Escape");
    expect(await viewer.evaluate(() => document.activeElement?.id)).toBe("categoryManageButton");
  });

  it("closing keeps nothing: opening again reads the stored list", async () => {
    await openManager();
    await viewer.fill(nameField(1), "고친 이름");
    await viewer.click("#categoryManagerCloseButton");
    await openManager();
    expect((await rowNames())[0]).toBe("해야할 일");
  });
});

describe("saving", () => {
  it.each([
    { name: "an empty name", edit: ["   "], text: "모든 카테고리 이름을 입력하세요." },
    { name: "two equal names", edit: ["수학"], text: "카테고리 이름은 서로 달라야 합니다." },
    { name: "names equal but for spaces", edit: ["  수학 "], text: "카테고리 이름은 서로 달라야 합니다." },
  ])("$name: refused in the manager's status line, nothing saved", async ({ edit, text }) => {
    await openManager();
    await viewer.fill(nameField(1), edit[0]);
    await viewer.click("#categorySaveButton");
    expect(await textOf(viewer, "#categoryStatus")).toBe(text);
    expect(await managerOpen()).toBe(true);
    expect(harness.fake.callsOf("set_category_state")).toEqual([]);
    expect(await viewer.evaluate(() => localStorage.getItem("plumquill-categories"))).toBeNull();
  });

  it("here: every window follows, the native side gets the list, no synchronisation is asked", async () => {
    await viewer.selectOption("#viewerCategory", "수학");
    // The quick window's select is not shown; what it holds still follows.
    await quick.evaluate(() => ((document.getElementById("categoryInput") as HTMLSelectElement).value = "카테고리 3"));
    await openManager();
    await viewer.fill(nameField(3), "  과학 ");
    await setColour(3, "#123456");
    await viewer.fill(nameField(8), "산수");
    await viewer.click("#categorySaveButton");
    await thirdFollows(third, "과학");
    await thirdFollows(quick, "과학");

    expect(await managerOpen()).toBe(false);
    expect(await textOf(viewer, "#viewerStatus")).toBe("카테고리를 저장했습니다.");
    expect(await viewer.$eval("#categorySaveButton", (button) => [(button as HTMLButtonElement).disabled, button.textContent])).toEqual([false, "카테고리 저장"]);
    // The filter and the quick select keep their slots under the new names.
    expect(await viewer.$eval("#viewerCategory", (select) => (select as HTMLSelectElement).value)).toBe("산수");
    expect(await quick.$eval("#categoryInput", (select) => (select as HTMLSelectElement).value)).toBe("과학");
    expect(
      await third.evaluate(() => [
        document.getElementById("titleText")!.textContent,
        document.body.style.getPropertyValue("--paper"),
        document.body.style.getPropertyValue("--paper-soft"),
        (document.getElementById("viewerCategory") as HTMLSelectElement).value,
      ]),
    ).toEqual(["과학", "#123456", "#123456", "과학"]);
    const sent = harness.fake.callsOf("set_category_state").at(-1)?.args.categories as { slot: number; name: string }[];
    expect(sent[2]).toEqual({ slot: 3, name: "과학", color: "#123456" });
    expect(harness.fake.eventsOf("sync-request")).toEqual([]);
    expect(await viewer.evaluate(() => localStorage.getItem("plumquill-cloud-category-dirty-v1"))).toBeNull();
  });

  it("the save's own list coming back from the native side leaves the save's message", async () => {
    await openManager();
    await viewer.fill(nameField(3), "과학");
    await viewer.click("#categorySaveButton");
    await viewer.waitForFunction(() => document.getElementById("viewerStatus")!.textContent === "카테고리를 저장했습니다.");
    // As the event reaches every window, with each entry's members in the native side's order.
    const saved = await viewer.evaluate(() => JSON.parse(localStorage.getItem("plumquill-categories")!));
    await viewer.evaluate(() => document.getElementById("categoryManagerPanel")!.classList.add("show"));
    await harness.fake.emitFromNative("categories-changed", saved);
    await viewer.waitForFunction(() => !document.getElementById("categoryManagerPanel")!.classList.contains("show"));
    expect(await textOf(viewer, "#viewerStatus")).toBe("카테고리를 저장했습니다.");
  });

  it("with a cloud account: marked for the next pass and a synchronisation asked", async () => {
    await viewer.evaluate(() => localStorage.setItem("plumquill-cloud-session-v1", JSON.stringify({ access_token: "t" })));
    await openManager();
    await viewer.fill(nameField(3), "운동");
    await viewer.click("#categorySaveButton");
    await thirdFollows(third, "운동");
    // The manager closes once a backup holds the new list with its mark.
    await viewer.waitForSelector("#categoryManagerPanel:not(.show)", { state: "attached" });
    const backedUp = harness.fake.callsOf("save_local_backup").map(({ args }) => {
      const payload = args.payload as { categories: { name: string }[]; pageState: { categoriesDirty: boolean } };
      return [payload.categories[2]?.name, payload.pageState.categoriesDirty];
    });
    expect(backedUp).toContainEqual(["운동", true]);
    expect(await viewer.evaluate(() => localStorage.getItem("plumquill-cloud-category-dirty-v1"))).toBe("1");
    await expect.poll(() => harness.fake.eventsOf("sync-request").map((event) => event.window)).toContain("viewer");
  });

  it("with the script service: its answer is what every window takes", async () => {
    await viewer.evaluate((service) => {
      localStorage.setItem("plumquill-web-app-url", service.url);
      localStorage.setItem("plumquill-api-token", service.token);
    }, SERVICE);
    harness.fake.handle("save_google_categories", (args) =>
      (args.categories as { slot: number; name: string; color: string }[]).map((entry) => (entry.slot === 3 ? { ...entry, name: "서버 이름" } : entry)),
    );
    await openManager();
    await viewer.fill(nameField(3), "보낸 이름");
    await viewer.click("#categorySaveButton");
    await thirdFollows(third, "서버 이름");
    const [call] = harness.fake.callsOf("save_google_categories");
    expect([call.args.url, call.args.token, (call.args.categories as unknown[]).length]).toEqual([SERVICE.url, SERVICE.token, 9]);
    expect(await viewer.evaluate(() => JSON.parse(localStorage.getItem("plumquill-categories")!)[2].name)).toBe("서버 이름");
  });

  it.each([
    { name: "the service fails", body: () => { throw "서비스 오류"; }, text: "서비스 오류" },
    { name: "the service answers a list with a bad colour", body: () => [{ slot: 1, name: "a", color: "red;}" }], text: "스크립트 서비스의 카테고리 목록이 올바르지 않습니다." },
  ])("$name: the text in the manager, nothing taken, the button usable again", async ({ body, text }) => {
    await viewer.evaluate((service) => {
      localStorage.setItem("plumquill-web-app-url", service.url);
      localStorage.setItem("plumquill-api-token", service.token);
    }, SERVICE);
    harness.fake.handle("save_google_categories", body);
    await openManager();
    await viewer.fill(nameField(3), "보낸 이름");
    await viewer.click("#categorySaveButton");
    await viewer.waitForFunction(() => document.getElementById("categoryStatus")!.textContent !== "");
    expect(await textOf(viewer, "#categoryStatus")).toBe(text);
    expect(await managerOpen()).toBe(true);
    expect(await viewer.$eval("#categorySaveButton", (button) => [(button as HTMLButtonElement).disabled, button.textContent])).toEqual([false, "카테고리 저장"]);
    expect(await viewer.evaluate(() => localStorage.getItem("plumquill-categories"))).toBeNull();
    expect(harness.fake.callsOf("set_category_state")).toEqual([]);
  });

  it("a saved list of eight comes back with the ninth default", async () => {
    await openManager();
    await viewer.click("#categoryRows .category-row:nth-child(3) .category-row-delete");
    await viewer.click("#categorySaveButton");
    await third.waitForFunction(() => document.getElementById("titleText")!.textContent === "업무포털");
    // Until the list is loaded again, every window and the native side hold the eight: slot 9
    // has no category, and no name is there twice.
    const filterNames = await viewer.$$eval("#viewerCategory option", (options) => options.map((option) => option.textContent));
    expect(filterNames.slice(2)).toEqual(DEFAULT_NAMES.filter((name) => name !== "카테고리 3"));
    const sent = harness.fake.callsOf("set_category_state").at(-1)?.args.categories as { slot: number; name: string }[];
    expect(sent.map((entry) => [entry.slot, entry.name])).toEqual(
      DEFAULT_NAMES.filter((name) => name !== "카테고리 3").map((name, index) => [index + 1, name]),
    );
    await openManager();
    // The former ninth moved up to slot 8; slot 9 is the default again, under a name of its own.
    expect((await rowNames()).slice(6)).toEqual(["수학", "카테고리 9", "카테고리 10"]);
  });
});

describe("shortcut settings", () => {
  const apply = async (command: string, number: string) => {
    await openManager();
    await viewer.selectOption("#commandModifierSelect", command);
    await viewer.selectOption("#numberModifierSelect", number);
    await viewer.click("#shortcutSaveButton");
    await viewer.waitForFunction(() => document.getElementById("shortcutStatus")!.textContent !== "");
  };

  it("the help line names the number keys in force once applied, in the window's language", async () => {
    const help = () => textOf(viewer, "#categoryManagerHelp");
    await openManager();
    expect(await help()).toBe("위에서부터 Ctrl+Win+Alt+1~9 순서로 연결됩니다.");
    await viewer.selectOption("#numberModifierSelect", "Shift+Alt");
    await viewer.click("#shortcutSaveButton");
    await expect.poll(help).toBe("위에서부터 Shift+Alt+1~9 순서로 연결됩니다.");
    const choose = (locale: string) =>
      viewer.evaluate((locale) => {
        const select = document.getElementById("localeSelect") as HTMLSelectElement;
        select.value = locale;
        select.dispatchEvent(new Event("change"));
      }, locale);
    await choose("en");
    await expect.poll(help).toBe("Categories map from top to bottom to Shift+Alt+1–9.");
    await choose("ko");
  });

  it("stored first, then the 24 bindings sent; the stored choice is shown next time", async () => {
    await apply("Shift+Alt", "Ctrl+Alt");
    expect(await textOf(viewer, "#shortcutStatus")).toBe("모든 단축키가 적용되었습니다.");
    const bindings = harness.fake.callsOf("apply_shortcut_bindings")[0].args.bindings as { action: string; shortcut: string }[];
    expect(bindings.slice(0, 6)).toEqual([
      { action: "quick", shortcut: "Shift+Alt+KeyN" },
      { action: "banner", shortcut: "Shift+Alt+KeyB" },
      { action: "viewer", shortcut: "Shift+Alt+KeyM" },
      { action: "board", shortcut: "Shift+Alt+KeyA" },
      { action: "category-0", shortcut: "Ctrl+Alt+Digit0" },
      { action: "category-0", shortcut: "Ctrl+Alt+Numpad0" },
    ]);
    expect(bindings.at(-1)).toEqual({ action: "category-9", shortcut: "Ctrl+Alt+Numpad9" });
    await viewer.click("#categoryManagerCloseButton");
    await openManager();
    expect(await viewer.$eval("#commandModifierSelect", (select) => (select as HTMLSelectElement).value)).toBe("Shift+Alt");
    expect(await textOf(viewer, "#shortcutStatus")).toBe("");
  });

  it.each([
    { name: "some are taken", body: () => ["Ctrl+Shift+KeyN", "Ctrl+Shift+KeyB"], text: "다른 프로그램과 충돌: Ctrl+Shift+KeyN, Ctrl+Shift+KeyB" },
    { name: "the call fails", body: () => { throw "grab failed"; }, text: "단축키 적용 실패: grab failed" },
  ])("$name: said in the shortcut line, the choice still stored", async ({ body, text }) => {
    harness.fake.handle("apply_shortcut_bindings", body);
    await apply("Ctrl+Shift", "Ctrl+Shift+Alt");
    expect(await textOf(viewer, "#shortcutStatus")).toBe(text);
    expect(await viewer.evaluate(() => JSON.parse(localStorage.getItem("plumquill-shortcut-settings")!))).toEqual({
      commandModifier: "Ctrl+Shift",
      numberModifier: "Ctrl+Shift+Alt",
    });
  });
});
