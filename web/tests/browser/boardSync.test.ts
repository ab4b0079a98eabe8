// The board sync button's states, on an origin that is not a secure context (so request ids
// come from crypto.getRandomValues), with the pages' clocks under the test's control.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";

let harness: Harness;
let board: Page;
let postIt: Page;

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const READY = { disabled: false, classes: [], title: "PC와 모바일 메모 지금 동기화", aria: "PC와 모바일 메모 지금 동기화", icon: "↻", label: "동기화" };
const SYNCING = {
  disabled: true,
  classes: ["syncing"],
  title: "PC와 모바일 메모를 동기화하는 중…",
  aria: "PC와 모바일 메모를 동기화하는 중",
  icon: "↻",
  label: "동기화 중",
};
const DELAYED = {
  disabled: false,
  classes: ["error"],
  title: "동기화 응답이 지연되고 있습니다. 백그라운드 작업은 계속될 수 있습니다.",
  aria: "동기화 응답이 지연되고 있습니다. 백그라운드 작업은 계속될 수 있습니다.",
  icon: "!",
  label: "응답 지연",
};

function button(page: Page) {
  return page.evaluate(() => {
    const element = document.getElementById("boardSyncButton") as HTMLButtonElement;
    return {
      disabled: element.disabled,
      classes: [...element.classList].filter((name) => ["syncing", "success", "error"].includes(name)),
      title: element.title,
      aria: element.getAttribute("aria-label"),
      icon: element.querySelector(".board-sync-icon")!.textContent,
      label: element.querySelector(".board-sync-label")!.textContent,
    };
  });
}

/** Waits in real time (the pages' clocks stand still) until the check holds. */
async function eventually(check: () => boolean | Promise<boolean>): Promise<void> {
  for (let waited = 0; !(await check()); waited += 20) {
    if (waited > 10_000) throw new Error("condition not reached");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** Presses the button and returns the request id the page sent. */
async function press(page: Page, label: string): Promise<string> {
  const sent = () => harness.fake.eventsOf("sync-board-request").filter((request) => request.window === label);
  const before = sent().length;
  await page.click("#boardSyncButton");
  await eventually(() => sent().length > before);
  return String((sent()[before].payload as { requestId: string }).requestId);
}

function answer(requestId: string, fields: Record<string, unknown> = {}) {
  return harness.fake.emitFromNative("sync-board-result", {
    requestId,
    success: true,
    message: "PC와 모바일 메모를 동기화했습니다.",
    finishedAt: "2026-01-01T00:00:00.000Z",
    ...fields,
  });
}

beforeAll(async () => {
  harness = await openHarness({ host: "insecure.test" });
  await harness.context.clock.install();
  board = await harness.fake.open(harness.server.origin, "board");
  postIt = await harness.fake.open(harness.server.origin, "category-3");
  // From here on the pages' time moves only when a test moves it.
  await harness.context.clock.pauseAt(Date.now() + 1_000);
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.refusedEvents.clear();
  // Any mark of an earlier case fades; an error mark stays until the next press.
  await harness.context.clock.runFor(3_000);
});

describe("board sync button", () => {
  it("is ready once its result listener is registered, in a page without a secure context", async () => {
    expect(await board.evaluate(() => isSecureContext)).toBe(false);
    expect(await button(board)).toEqual(READY);
    expect(await button(postIt)).toEqual(READY);
  });

  it("syncs, ignores a foreign result, takes its own, and returns to ready 2.5 s later", async () => {
    const requestId = await press(board, "board");
    expect(requestId).toMatch(UUID_V4);
    expect(await button(board)).toEqual(SYNCING);

    await answer("someone-else");
    expect(await button(board)).toEqual(SYNCING);

    const notes = [{ id: "n1", content: "from main", category: "미분류", archived: false, sortOrder: 0 }];
    // The pass in main wrote the store every window shares; the board draws it.
    await board.evaluate((notes) => localStorage.setItem("plumquill-notes-store-v1", JSON.stringify(notes)), notes);
    await answer(requestId, { notes });
    expect(await button(board)).toEqual({
      disabled: false,
      classes: ["success"],
      title: "PC와 모바일 메모를 동기화했습니다.",
      aria: "PC와 모바일 메모를 동기화했습니다.",
      icon: "✓",
      label: "완료",
    });
    expect(await board.evaluate(() => JSON.parse(localStorage.getItem("plumquill-notes-store-v1")!))).toEqual(notes);
    expect(await board.evaluate(() => document.getElementById("viewerStatus")!.textContent)).toBe("1개의 메모");

    await harness.context.clock.runFor(2_400);
    expect((await button(board)).label).toBe("완료");
    await harness.context.clock.runFor(200);
    expect(await button(board)).toEqual(READY);
  });

  it("a failed result shows its message", async () => {
    const requestId = await press(board, "board");
    await answer(requestId, { success: false, message: "먼저 Google 계정을 연결해 주세요." });
    expect(await button(board)).toMatchObject({ disabled: false, classes: ["error"], title: "먼저 Google 계정을 연결해 주세요.", icon: "!", label: "실패" });
  });

  it("gives up after 45 s and ignores a result that comes later", async () => {
    const requestId = await press(board, "board");
    await harness.context.clock.runFor(44_000);
    expect(await button(board)).toEqual(SYNCING);
    await harness.context.clock.runFor(1_000);
    expect(await button(board)).toEqual(DELAYED);
    await answer(requestId);
    await harness.context.clock.runFor(5_000);
    expect(await button(board)).toEqual(DELAYED);
  });

  it("board and a post-it window pressing together each take only their own result", async () => {
    const [boardId, postItId] = [await press(board, "board"), await press(postIt, "category-3")];
    expect(boardId).not.toBe(postItId);
    await answer(boardId);
    expect((await button(board)).label).toBe("완료");
    expect(await button(postIt)).toEqual(SYNCING);
    await answer(postItId, { success: false, message: "x" });
    expect((await button(postIt)).label).toBe("실패");
  });

  it("a request that cannot be sent shows the failure at once", async () => {
    harness.fake.refusedEvents.add("sync-board-request");
    await board.click("#boardSyncButton");
    await eventually(async () => (await button(board)).classes.includes("error"));
    expect(await button(board)).toEqual({
      disabled: false,
      classes: ["error"],
      title: "동기화 요청을 보내지 못했습니다. 다시 시도해 주세요.",
      aria: "동기화 요청을 보내지 못했습니다. 다시 시도해 주세요.",
      icon: "!",
      label: "요청 실패",
    });
  });
});

describe("passive tick", () => {
  const ticks = (label: string) => harness.fake.eventsOf("sync-passive-request").filter((event) => event.window === label).length;

  /** Moves the clock on in 1 s steps until the window's next tick; its phase is then known. */
  async function untilTick(label: string): Promise<void> {
    const before = ticks(label);
    for (let step = 0; step < 62 && ticks(label) === before; step += 1) await harness.context.clock.runFor(1_000);
    expect(ticks(label)).toBe(before + 1);
  }

  it("asks every 60 s, but not while a note is being edited", async () => {
    await postIt.evaluate(() => {
      const row = document.createElement("div");
      row.className = "viewer-note editing";
      document.getElementById("notesList")!.append(row);
    });
    const postItBefore = ticks("category-3");
    await untilTick("board");
    const boardBefore = ticks("board");
    await harness.context.clock.runFor(60_500);
    expect(ticks("board")).toBe(boardBefore + 1);
    expect(ticks("category-3")).toBe(postItBefore);
  });

  it("sends nothing while a board sync is pending", async () => {
    await untilTick("board");
    const before = ticks("board");
    await harness.context.clock.runFor(30_000);
    const requestId = await press(board, "board");
    await harness.context.clock.runFor(35_000); // the tick due 60 s after the last one falls here
    expect(ticks("board")).toBe(before);
    await answer(requestId);
  });
});
