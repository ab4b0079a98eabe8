// Every window label in its mode: classes, colours, title, controls, show and focus; the
// start-up waiting for the stylesheet.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { note } from "../noteFixture";

let harness: Harness;

beforeAll(async () => {
  harness = await openHarness({ locale: "ko-KR" });
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

const QUICK_HIDDEN = ["categoryInput", "saveButton", "statusText", "titleText", "viewerArea", "settingsButton", "boardSyncButton", "boardArea"];
interface Row {
  classes: string[];
  paper: string;
  edge: string;
  title: string;
  visible: string[];
  hidden: string[];
  focus: string | null;
}

const quick = (classes: string[]): Row => ({
  classes,
  paper: "#fff4a8",
  edge: "#d9c56f",
  title: "미분류",
  visible: ["noteInput", "resetSizeButton", "closeButton", "quickStyleToolbar"],
  hidden: QUICK_HIDDEN,
  focus: "noteInput",
});
const postIt = (classes: string[], paper: string, edge: string, title: string): Row => ({
  classes: ["viewer-mode", "category-postit-mode", ...classes],
  paper,
  edge,
  title,
  visible: ["boardSyncButton", "categoryAddButton", "notesList"],
  hidden: ["viewerCategory", "refreshButton", "trashViewButton", "categoryManageButton", "settingsButton", "closeButton", "noteInput"],
  focus: null,
});

const ROWS: Record<string, Row> = {
  main: quick(["quick-mode", "color-unclassified"]),
  "quick-4": quick(["quick-mode", "color-unclassified"]),
  "banner-2": quick(["quick-mode", "banner-mode", "color-unclassified"]),
  viewer: {
    classes: ["viewer-mode", "color-unclassified"],
    paper: "#fff4a8",
    edge: "#d9c56f",
    title: "전체 메모",
    visible: ["viewerCategory", "refreshButton", "trashViewButton", "categoryManageButton", "settingsButton", "closeButton"],
    hidden: ["categoryAddButton", "boardSyncButton", "noteInput", "boardArea", "resetSizeButton"],
    focus: null,
  },
  unclassified: postIt(["color-unclassified"], "#fff4a8", "#d9c56f", "미분류"),
  "category-2": postIt(["color-green"], "#d8f3c8", "#98c77f", "카테고리 2"),
  "category-7": postIt(["color-unclassified"], "#d9f1ee", "#d9c56f", "학급 전달"),
  board: {
    classes: ["viewer-mode", "board-mode", "color-unclassified"],
    paper: "#fff4a8",
    edge: "#d9c56f",
    title: "전체 메모",
    visible: ["boardSyncButton", "closeButton", "boardArea", "boardUnclassified"],
    hidden: ["settingsButton", "resetSizeButton", "quickStyleToolbar", "viewerArea", "noteInput"],
    focus: null,
  },
};

async function facts(page: Page, ids: string[]) {
  return page.evaluate((ids) => {
    const style = getComputedStyle(document.body);
    const visible = (id: string) => document.getElementById(id)!.checkVisibility();
    return {
      classes: [...document.body.classList].sort(),
      paper: style.getPropertyValue("--paper").trim(),
      edge: style.getPropertyValue("--edge").trim(),
      title: document.getElementById("titleText")!.textContent,
      visibility: Object.fromEntries(ids.map((id) => [id, visible(id)])),
      focus: document.activeElement?.id || null,
    };
  }, ids);
}

describe("window modes", () => {
  it.each(Object.entries(ROWS))("%s", async (label, row) => {
    // Where the focus is when the page asks to be shown: the window may take keys at once.
    let focusAtAsk: string | null | undefined;
    harness.fake.handle("show_initialized_window", async (_args, window) => {
      const asking = harness.context.pages().find((p) => new URL(p.url()).searchParams.get("window") === window);
      focusAtAsk = await asking?.evaluate(() => document.activeElement?.id || null);
    });
    const page = await harness.fake.open(harness.server.origin, label);
    harness.fake.resetHandlers();
    await page.waitForTimeout(200); // the focus chain takes 110 ms
    const seen = await facts(page, [...row.visible, ...row.hidden]);
    expect(seen.classes).toEqual([...row.classes].sort());
    expect([seen.paper, seen.edge]).toEqual([row.paper, row.edge]);
    expect(seen.title).toBe(row.title);
    expect(seen.visibility).toEqual({
      ...Object.fromEntries(row.visible.map((id) => [id, true])),
      ...Object.fromEntries(row.hidden.map((id) => [id, false])),
    });
    expect(harness.fake.callsOf("show_initialized_window", label).length).toBe(1);
    expect(focusAtAsk).toBe(row.focus);
    expect(seen.focus).toBe(row.focus);
  });

  it("a quick window reveals its style toolbar and window actions only while the top strip is hovered", async () => {
    const page = await harness.fake.open(harness.server.origin, "quick-3");
    const opacities = () =>
      page.evaluate(() =>
        [".quick-style-toolbar", ".window-actions"].map((selector) => getComputedStyle(document.querySelector(selector)!).opacity),
      );
    await page.mouse.move(200, 200);
    await page.waitForTimeout(250);
    expect(await opacities()).toEqual(["0", "0"]);
    await page.mouse.move(200, 8);
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".window-actions")!).opacity === "1");
    expect(await opacities()).toEqual(["1", "1"]);
  });

  it("quick-input-focus passes the focus through the reset button; an open settings panel stops the chain", async () => {
    const page = await harness.fake.open(harness.server.origin, "quick-5");
    await page.waitForTimeout(200);
    await page.evaluate(() => {
      const order: string[] = [];
      (window as unknown as { focusOrder: string[] }).focusOrder = order;
      for (const id of ["noteInput", "imeFocusReset"]) document.getElementById(id)!.addEventListener("focus", () => order.push(id));
      (document.activeElement as HTMLElement).blur();
    });
    const focusOrder = () => page.evaluate(() => (window as unknown as { focusOrder: string[] }).focusOrder.splice(0));
    await harness.fake.emitFromNative("quick-input-focus");
    await page.waitForTimeout(300);
    expect(await focusOrder()).toEqual(["noteInput", "imeFocusReset", "noteInput"]);

    await page.evaluate(() => {
      (document.activeElement as HTMLElement).blur();
      document.getElementById("settingsPanel")!.classList.add("show");
    });
    await harness.fake.emitFromNative("quick-input-focus");
    await page.waitForTimeout(300);
    expect(await focusOrder()).toEqual([]);
    expect(await page.evaluate(() => document.getElementById("statusText")!.textContent)).toBe("Ctrl+Enter로 저장");
  });

  it("a key pressed while the focus is on its way to the text box ends the way there", async () => {
    const page = await harness.fake.open(harness.server.origin, "quick-6");
    await page.waitForTimeout(200);
    // The key comes as the focus reaches the element named: the text box first, or the button.
    for (const [keyAt, expected] of [
      ["noteInput", ["noteInput"]],
      ["imeFocusReset", ["noteInput", "imeFocusReset", "noteInput"]],
    ] as const) {
      await page.evaluate((keyAt) => {
        const order: string[] = [];
        (window as unknown as { focusOrder: string[] }).focusOrder = order;
        (document.activeElement as HTMLElement).blur();
        for (const id of ["noteInput", "imeFocusReset"]) {
          const element = document.getElementById(id)!;
          const onFocus = (): void => {
            order.push(id);
            if (id !== keyAt) return;
            element.removeEventListener("focus", onFocus);
            document.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
          };
          element.addEventListener("focus", onFocus);
        }
      }, keyAt);
      await harness.fake.emitFromNative("quick-input-focus");
      await page.waitForTimeout(300);
      const order = await page.evaluate(() => (window as unknown as { focusOrder: string[] }).focusOrder);
      expect(order).toEqual(expected);
      expect(await page.evaluate(() => document.activeElement?.id)).toBe("noteInput");
    }
  });

  it("the viewer's filter offers every category; board and post-it windows emit their start-up requests", async () => {
    const viewer = await harness.fake.open(harness.server.origin, "viewer");
    const options = await viewer.$$eval("#viewerCategory option", (items) =>
      items.map((item) => [(item as HTMLOptionElement).value, item.textContent]),
    );
    expect(options.slice(0, 3)).toEqual([["", "전체 분류"], ["미분류", "미분류"], ["해야할 일", "해야할 일"]]);
    expect(options).toHaveLength(11);
    const byWindow = (event: string) => harness.fake.eventsOf(event).map((item) => item.window);
    expect(byWindow("sync-passive-request")).toContain("viewer");
    expect(byWindow("sync-request")).toEqual(expect.arrayContaining(["board", "unclassified", "category-2", "category-7"]));
    expect(byWindow("sync-request")).not.toContain("viewer");
    const categoryStates = harness.fake.calls.filter((call) => call.name === "set_category_state").map((call) => call.window);
    // Only main and the viewer tell theirs, in the start-up exchange of the category list.
    expect([...new Set(categoryStates)].sort()).toEqual(["main", "viewer"]);
  });
});

describe("a stylesheet that loads after the page's script", () => {
  // WebKit runs the page's module without waiting for its stylesheet; an async module does
  // the same here.
  it("the board is set up once it is styled: a screen of cards, not one for every note", async () => {
    const late = await openHarness();
    try {
      const main = await late.fake.open(late.server.origin, "main");
      const notes = Array.from({ length: 200 }, (_, i) => note(`n${i}`, { content: "오늘 할 일과 떠오른 생각을 적어 둡니다. ".repeat(8), sortOrder: i }));
      await main.evaluate((notes) => localStorage.setItem("plumquill-notes-store-v1", JSON.stringify(notes)), notes);
      await late.context.route("**/index.html*", async (route) => {
        const response = await route.fetch();
        await route.fulfill({ response, body: (await response.text()).replace('<script type="module"', '<script type="module" async') });
      });
      await late.context.route("**/*.css", async (route) => {
        await new Promise((resolve) => setTimeout(resolve, 500));
        await route.continue();
      });
      const board = await late.fake.open(late.server.origin, "board");
      const cards = await board.$$eval("#boardArea .board-note", (items) => items.map((item) => getComputedStyle(item).whiteSpace));
      expect(cards.length).toBeGreaterThan(0);
      expect(cards.length).toBeLessThan(50);
      expect(new Set(cards)).toEqual(new Set(["pre-wrap"]));
    } finally {
      await late.close();
    }
  });
});
