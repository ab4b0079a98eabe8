// Events between windows: several pages of one context share the fake native side.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { broadcastNotes, emitFrom, note, rowIds } from "./listSupport";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { DEFAULT_CATEGORIES } from "../../src/store/categories";
import { fromStoredForm } from "../../src/store/noteRecord";

let harness: Harness;
let main: Page;
let viewer: Page;
let postIt: Page;
let quick: Page;

const text = (page: Page, id: string) => page.evaluate((id) => document.getElementById(id)!.textContent, id);
/** The store's notes as the page reads them; null when there is no store. */
const stored = async (page: Page): Promise<any> => {
  const notes: unknown = await page.evaluate(() => JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "null"));
  return Array.isArray(notes) ? notes.map(fromStoredForm) : notes;
};

beforeAll(async () => {
  harness = await openHarness();
  main = await harness.fake.open(harness.server.origin, "main");
  viewer = await harness.fake.open(harness.server.origin, "viewer");
  postIt = await harness.fake.open(harness.server.origin, "category-8");
  quick = await harness.fake.open(harness.server.origin, "quick-2");
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  await main.evaluate(() => {
    localStorage.removeItem("plumquill-notes-store-v1");
    localStorage.removeItem("plumquill-sync-queue-v1");
  });
  await viewer.evaluate(() => document.querySelectorAll(".viewer-note").forEach((row) => row.remove()));
});

describe("notes-local-changed", () => {
  it("a change broadcast by one window is recounted in the list windows' count lines", async () => {
    const notes = [note("a"), note("b", { category: "수학" }), note("t", { archived: true })];
    await broadcastNotes(quick, notes);
    expect(await stored(main)).toEqual(notes);
    expect(await text(viewer, "viewerStatus")).toBe("2개의 메모");
    expect(await text(postIt, "viewerStatus")).toBe("1개의 메모");
  });

  it("the count line shows queued operations", async () => {
    await main.evaluate(() =>
      localStorage.setItem(
        "plumquill-sync-queue-v1",
        JSON.stringify([{ operationId: "o1", kind: "delete", noteId: "x" }, { operationId: "o2", kind: "restore", noteId: "y" }]),
      ),
    );
    await broadcastNotes(quick, [note("a")]);
    expect(await text(viewer, "viewerStatus")).toBe("1개의 메모 · 2건 동기화 대기");
  });

  it("a list window that is editing keeps its count line", async () => {
    await broadcastNotes(quick, [note("a")]);
    await viewer.evaluate(() => {
      const row = document.createElement("div");
      row.className = "viewer-note editing";
      document.getElementById("notesList")!.append(row);
    });
    await broadcastNotes(quick, [note("a"), note("b"), note("c")]);
    expect(await text(viewer, "viewerStatus")).toBe("1개의 메모");
    expect(await text(postIt, "viewerStatus")).toBe("0개의 메모");
  });

  it("without a notes array nothing is written and list windows count their own store", async () => {
    await broadcastNotes(quick, [note("a"), note("b")]);
    const revision = await main.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1"));
    await emitFrom(quick, "notes-local-changed", { notes: "nope" });
    expect(await main.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1"))).toBe(revision);
    expect(await text(viewer, "viewerStatus")).toBe("2개의 메모");
  });

  it("a broadcast delivered after a later save is never written back over it", async () => {
    await broadcastNotes(viewer, [note("a")]);
    const sentAt = Number(await main.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1")));
    // A quick save lands between the broadcast and its delivery.
    await quick.evaluate(() => {
      const notes = JSON.parse(localStorage.getItem("plumquill-notes-store-v1")!);
      localStorage.setItem("plumquill-notes-store-v1", JSON.stringify([{ ...notes[0], id: "q", content: "q" }, ...notes]));
      localStorage.setItem("plumquill-notes-store-revision-v1", String(Number(localStorage.getItem("plumquill-notes-store-revision-v1")) + 1));
    });
    for (const payload of [{ notes: [note("a")], revision: sentAt }, { notes: [note("a")] }]) {
      await emitFrom(viewer, "notes-local-changed", payload);
      expect((await stored(main)).map((item: { id: string }) => item.id)).toEqual(["q", "a"]);
      expect(Number(await main.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1")))).toBe(sentAt + 1);
      // The list windows draw the store, not the older notes they were sent.
      await expect.poll(async () => (await rowIds(viewer)).sort()).toEqual(["a", "q"]);
    }
    // A notes payload ahead of the store moves it forward.
    await emitFrom(viewer, "notes-local-changed", { notes: [note("b")], revision: sentAt + 5 });
    expect(await stored(main)).toEqual([note("b")]);
  });

  it("a window at the revision a change was sent at stores nothing and reads the payload only to draw it", async () => {
    await broadcastNotes(quick, [note("a"), note("s", { category: "수학" })]);
    const revision = Number(await main.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1")));
    const pages = [main, quick, viewer, postIt];
    // Counts the readings of a change's payload text, told from the store's own text.
    const countReads = () =>
      Promise.all(
        pages.map((page) =>
          page.evaluate(() => {
            const parse = JSON.parse;
            const counted = window as unknown as { payloadReads: number; plainParse: typeof JSON.parse };
            counted.payloadReads = 0;
            counted.plainParse = parse;
            JSON.parse = (text: string, ...rest: []) => {
              if (String(text).startsWith('{"notes":')) counted.payloadReads++;
              return parse(text, ...rest);
            };
          }),
        ),
      );
    const reads = () =>
      Promise.all(
        pages.map((page) =>
          page.evaluate(() => {
            const counted = window as unknown as { payloadReads: number; plainParse: typeof JSON.parse };
            JSON.parse = counted.plainParse;
            return counted.payloadReads;
          }),
        ),
      );
    // Notes unlike the store's, at its revision: only a window that draws them reads them, and
    // the post-it window of a category they never name draws its empty list unread.
    await countReads();
    await emitFrom(quick, "notes-local-changed", { notes: [note("b")], revision });
    expect(await reads()).toEqual([0, 0, 1, 0]);
    expect(await rowIds(viewer)).toEqual(["b"]);
    expect(await rowIds(postIt)).toEqual([]);
    expect(await text(postIt, "viewerStatus")).toBe("0개의 메모");
    expect(await stored(main)).toEqual([note("a"), note("s", { category: "수학" })]);
    expect(Number(await main.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1")))).toBe(revision);

    await countReads();
    await emitFrom(quick, "notes-local-changed", { notes: [note("b"), note("m", { category: "수학" })], revision });
    expect(await reads()).toEqual([0, 0, 1, 1]);
    expect(await rowIds(postIt)).toEqual(["m"]);
  });

  it("a post-it window whose category is written with escapes reads every change to find its notes", async () => {
    const named = DEFAULT_CATEGORIES.map((entry) => (entry.slot === 8 ? { ...entry, name: '수학 "심화"\\' } : entry));
    await emitFrom(main, "categories-changed", named);
    try {
      await broadcastNotes(quick, [note("q", { category: '수학 "심화"\\' }), note("r")]);
      expect(await rowIds(postIt)).toEqual(["q"]);
    } finally {
      await emitFrom(main, "categories-changed", DEFAULT_CATEGORIES);
    }
  });

  it("a list window draws the changed notes' rows anew and keeps the rows of the others", async () => {
    await broadcastNotes(quick, [note("a", { sortOrder: 1 }), note("b", { sortOrder: 2 }), note("c", { sortOrder: 3 })]);
    await viewer.evaluate(() => document.querySelectorAll<HTMLElement>(".viewer-note").forEach((row) => (row.dataset.mark = "old")));
    const notes = [note("n", { sortOrder: 0 }), note("a", { sortOrder: 1 }), note("b", { sortOrder: 2, content: "고침" })];
    await broadcastNotes(quick, notes);
    const rows = await viewer.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>("#notesList > *")].map((row) => [row.dataset.noteId, row.dataset.mark ?? "new", row.querySelector("p")?.textContent]),
    );
    expect(rows).toEqual([
      ["n", "new", "n"],
      ["a", "old", "a"],
      ["b", "new", "고침"],
    ]);
  });

  it("a hidden list window draws a change when it is shown again", async () => {
    const showAs = (state: string) =>
      viewer.evaluate((state) => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
        document.dispatchEvent(new Event("visibilitychange"));
      }, state);
    await broadcastNotes(quick, [note("a")]);
    await showAs("hidden");
    const notes = [note("a"), note("b", { sortOrder: 1 })];
    await broadcastNotes(quick, notes);
    expect(await rowIds(viewer)).toEqual(["a"]);
    await showAs("visible");
    expect(await rowIds(viewer)).toEqual(["a", "b"]);
    expect(await text(viewer, "viewerStatus")).toBe("2개의 메모");
    await viewer.evaluate(() => delete (document as { visibilityState?: unknown }).visibilityState);
  });

  it("a hostile sync diagnostic shows as plain text, and a stored hostile note adds no element", async () => {
    const hostile = '<img src=x onerror="document.body.dataset.owned=1">';
    await broadcastNotes(quick, [note(hostile, { category: hostile })]);
    await harness.fake.emitFromNative("sync-diagnostic", hostile);
    expect(await text(viewer, "viewerStatus")).toBe(`동기화 실패 · ${hostile}`);
    expect(await viewer.evaluate(() => [document.body.dataset.owned, document.querySelectorAll("img:not(#imageLightboxPicture)").length])).toEqual([
      undefined,
      0,
    ]);
  });
});

describe("other events", () => {
  it("native-drag-hover marks exactly the window under the cursor, and the empty text clears it", async () => {
    const marked = () =>
      Promise.all([viewer, postIt, main].map((page) => page.evaluate(() => document.getElementById("viewerArea")!.classList.contains("drag-target"))));
    await harness.fake.emitFromNative("native-drag-hover", "category-8");
    expect(await marked()).toEqual([false, true, false]);
    await harness.fake.emitFromNative("native-drag-hover", "");
    expect(await marked()).toEqual([false, false, false]);
  });

  it("native-note-drop clears the dragging mark in every window", async () => {
    for (const page of [viewer, postIt]) {
      await page.evaluate(() => {
        const row = document.createElement("div");
        row.className = "viewer-note dragging";
        document.getElementById("notesList")!.append(row);
      });
    }
    await harness.fake.emitFromNative("native-note-drop", { category: "", note: note("a"), sourceLabel: "category-8" });
    const left = await Promise.all([viewer, postIt].map((page) => page.evaluate(() => document.querySelectorAll(".dragging").length)));
    expect(left).toEqual([0, 0]);
  });

  it("sync-diagnostic shows in list windows only", async () => {
    const before = await text(main, "statusText");
    await harness.fake.emitFromNative("sync-diagnostic", "HTTP 500");
    expect(await text(viewer, "viewerStatus")).toBe("동기화 실패 · HTTP 500");
    expect(await text(postIt, "viewerStatus")).toBe("동기화 실패 · HTTP 500");
    expect(await text(main, "statusText")).toBe(before);
  });

  it("a move notice draws the note in the target window's list and leaves the store to the move", async () => {
    const notes = [note("m", { category: "미분류" }), note("k", { category: "수학" }), note("o", { category: "업무포털" })];
    await broadcastNotes(quick, notes);
    await emitFrom(quick, "notes-move-optimistic", {
      note: note("m", { category: "미분류" }),
      sourceLabel: "unclassified",
      targetCategory: "수학",
      rollback: false,
    });
    await expect.poll(() => rowIds(postIt)).toEqual(["m", "k"]);
    expect(await stored(main)).toEqual(notes);
  });

});
