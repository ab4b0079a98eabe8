// The viewer's and the post-it windows' rows in real pages: expanding, editing in place,
// the keys, the drags, the composer, the moves between windows and the count line.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { failWrites, restoreWrites } from "./support/fullStorage";
import { broadcastNotes, emitFrom, note, row, rowClasses, rowIds, seed, storedNotes, storedQueue, textOf } from "./listSupport";

let harness: Harness;
let viewer: Page;
let unclassified: Page;
let second: Page;

beforeAll(async () => {
  harness = await openHarness();
  viewer = await harness.fake.open(harness.server.origin, "viewer");
  unclassified = await harness.fake.open(harness.server.origin, "unclassified");
  second = await harness.fake.open(harness.server.origin, "category-2");
  // Page time moves only when a case moves it.
  for (const page of [viewer, unclassified, second]) {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
  }
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  harness.fake.refusedEvents.clear();
  for (const page of [viewer, unclassified, second]) {
    await page.keyboard.press("Escape"); // an editor, composer or panel a case left open
    await page.clock.runFor(8_000); // timers a previous case left pending
  }
  harness.fake.calls.length = 0;
  harness.fake.emitted.length = 0;
});

const three = () => [
  note("n1", { content: "첫째", sortOrder: 1000 }),
  note("n2", { content: "둘째", sortOrder: 2000 }),
  note("n3", { content: "셋째", sortOrder: 3000 }),
];

const keyboardSelected = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll<HTMLElement>(".viewer-note.keyboard-selected")].map((row) => row.dataset.noteId));

describe("rows", () => {
  it("a click expands the row after a pause; a double-click edits it and never toggles", async () => {
    await seed(unclassified, three());
    await unclassified.click(`${row("n1")} p`);
    expect(await rowClasses(unclassified, "n1")).not.toContain("expanded");
    await unclassified.clock.runFor(250);
    expect(await rowClasses(unclassified, "n1")).toEqual(expect.arrayContaining(["expanded", "keyboard-selected"]));
    await unclassified.click(`${row("n1")} p`);
    await unclassified.clock.runFor(250);
    expect(await rowClasses(unclassified, "n1")).not.toContain("expanded");

    await unclassified.dblclick(`${row("n2")} p`);
    await unclassified.clock.runFor(500);
    expect(await rowClasses(unclassified, "n2")).toEqual(expect.arrayContaining(["expanded", "editing"]));
    expect(await unclassified.evaluate(() => document.getElementById("notesList")!.classList.contains("editing-note"))).toBe(true);
    expect(await unclassified.evaluate(() => (document.activeElement as HTMLTextAreaElement).value)).toBe("둘째");
    await unclassified.keyboard.press("Escape");
    // Cancelled: drawn again, still expanded, chosen for the keys.
    expect(await rowClasses(unclassified, "n2")).toEqual(expect.arrayContaining(["expanded", "keyboard-selected"]));
    expect(await textOf(unclassified, `${row("n2")} p`)).toBe("둘째");
    expect(await storedQueue(unclassified)).toEqual([]);
  });

  it("an empty list says so in the viewer", async () => {
    await seed(viewer, [note("t", { archived: true })]);
    expect(await textOf(viewer, "#notesList .viewer-empty")).toBe("표시할 메모가 없습니다.");
  });

  it("a note, a file name and a category with markup show as text", async () => {
    const hostile = '<img src=x onerror="document.body.dataset.owned=1">';
    await seed(viewer, [
      note("h", {
        content: hostile,
        category: "<b>분류</b>",
        tags: "<i>태그</i>",
        imageIds: ["file-1"],
        attachmentMeta: { "file-1": { kind: "file", name: "<i>표</i>.pdf", mimeType: "application/pdf", size: 1500 } },
      }),
    ]);
    expect(await textOf(viewer, `${row("h")} p`)).toBe(hostile);
    expect(await textOf(viewer, `${row("h")} .viewer-note-meta`)).toMatch(/^<b>분류<\/b> · <i>태그<\/i> · /);
    expect(await textOf(viewer, `${row("h")} .note-file-attachment`)).toBe("첨부 · <i>표</i>.pdf · 1KB");
    expect(await viewer.evaluate(() => [document.body.dataset.owned, document.querySelectorAll("#notesList img, #notesList b, #notesList i").length])).toEqual([
      undefined,
      0,
    ]);
  });

  it("a list longer than the window scrolls, and every row keeps the height of its text", async () => {
    await seed(unclassified, Array.from({ length: 40 }, (_, i) => note(`long-${i}`, { content: `메모 ${i}`, sortOrder: i })));
    const shape = await unclassified.evaluate(() => {
      const list = document.getElementById("notesList")!;
      const clipped = [...list.querySelectorAll<HTMLElement>(".viewer-note")].filter((row) => row.scrollHeight > row.clientHeight);
      return { scrolls: list.scrollHeight > list.clientHeight, clipped: clipped.length };
    });
    expect(shape).toEqual({ scrolls: true, clipped: 0 });
  });

  it("a long list places what shows and the rest as it scrolls; new places and times keep every row", async () => {
    const many = (count: number, changed = false) =>
      Array.from({ length: count }, (_, i) =>
        note(`m${i}`, { content: `메모 ${i}`, sortOrder: changed ? (count - i) * 1000 : i, updatedAt: changed ? "2026-12-17T09:30:00.000Z" : "2026-12-16T08:00:00.000Z" }),
      );
    const metaOf = (id: string) => textOf(viewer, `${row(id)} .viewer-note-meta`);
    const beyondSight = () =>
      viewer.evaluate(() => {
        const list = document.querySelector("#notesList")!;
        return list.lastElementChild!.getBoundingClientRect().bottom > list.getBoundingClientRect().bottom;
      });
    await viewer.bringToFront(); // a page out of sight draws no frames, and so sees no scrolling
    await seed(viewer, many(300));
    const first = (await rowIds(viewer)).length;
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(300);
    expect(await beyondSight()).toBe(true);
    for (let scrolls = 0; scrolls < 200 && (await rowIds(viewer)).length < 300; scrolls++) {
      await viewer.evaluate(() => {
        const list = document.querySelector("#notesList")!;
        list.scrollTop = list.scrollHeight;
      });
      await viewer.clock.runFor(50);
    }
    expect(await rowIds(viewer)).toEqual(many(300).map((shown) => shown.id));
    const before = await metaOf("m0");
    await viewer.evaluate(() => document.querySelectorAll<HTMLElement>("#notesList > .viewer-note").forEach((shown) => (shown.dataset.mark = "old")));
    // Every note renumbered and dated anew, as a reorder leaves them, and one note edited:
    // the list keeps its rows, and builds the edited one anew.
    const reordered = many(300, true).map((shown) => (shown.id === "m7" ? { ...shown, content: "고침" } : shown));
    await broadcastNotes(viewer, reordered);
    expect(await rowIds(viewer)).toEqual(many(300).map((shown) => shown.id).reverse());
    const built = await viewer.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>("#notesList > .viewer-note")].filter((shown) => shown.dataset.mark !== "old").map((shown) => shown.dataset.noteId),
    );
    expect(built).toEqual(["m7"]);
    expect(await metaOf("m0")).not.toBe(before);
    expect(await textOf(viewer, `${row("m7")} p`)).toBe("고침");
  });

  it("a note whose time does not read as one is drawn without its date, and the others still draw", async () => {
    await seed(viewer, [note("odd", { updatedAt: "어제" }), note("fine", { sortOrder: 1 })]);
    expect(await rowIds(viewer)).toEqual(["odd", "fine"]);
    expect(await textOf(viewer, `${row("odd")} .viewer-note-meta`)).toBe("미분류");
    expect(await textOf(viewer, `${row("fine")} .viewer-note-meta`)).toMatch(/^미분류 · \S/);
  });

  it("without any synchronisation the viewer shows the local notes and how to connect", async () => {
    await seed(viewer, three());
    await viewer.click("#refreshButton");
    await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("먼저 Ctrl+Alt+M의 ⚙에서 Google 계정을 연결하세요.");
    expect(await rowIds(viewer)).toEqual(["n1", "n2", "n3"]);
    expect(harness.fake.eventsOf("sync-request")).toEqual([]);
  });

  describe("with the script service", () => {
    const QUEUED = [{ operationId: "o1", kind: "delete", noteId: "x" }];

    beforeEach(async () => {
      await viewer.evaluate(() => {
        localStorage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/d/exec");
        localStorage.setItem("plumquill-api-token", "t".repeat(32));
      });
    });
    afterEach(async () => {
      await viewer.evaluate(() => {
        for (const key of ["plumquill-web-app-url", "plumquill-api-token", "plumquill-sync-last-error-v1"]) localStorage.removeItem(key);
      });
    });

    it("the merged notes are drawn in the order the merge left them, not re-sorted", async () => {
      await seed(viewer, []);
      harness.fake.handle("get_google_notes", () => [note("late", { sortOrder: 9000 }), note("early", { sortOrder: 1 })]);
      await viewer.click("#refreshButton");
      await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("2개의 메모");
      expect(await rowIds(viewer)).toEqual(["late", "early"]);
    });

    it("a fetch dropped because the store moved meanwhile counts what is queued now", async () => {
      await seed(viewer, three());
      let answer: (list: unknown) => void = () => undefined;
      harness.fake.handle("get_google_notes", () => new Promise((resolve) => (answer = resolve)));
      await viewer.click("#refreshButton");
      await expect.poll(() => harness.fake.callsOf("get_google_notes", "viewer").length).toBe(1);
      // Another window deletes a note meanwhile: the store moves and a delete is queued.
      await viewer.evaluate((queue) => {
        const notes = JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]");
        localStorage.setItem("plumquill-notes-store-v1", JSON.stringify(notes.map((kept: { id: string }) => ({ ...kept, archived: kept.id === "x" }))));
        localStorage.setItem("plumquill-notes-store-revision-v1", String(Number(localStorage.getItem("plumquill-notes-store-revision-v1")) + 1));
        localStorage.setItem("plumquill-sync-queue-v1", JSON.stringify(queue));
      }, QUEUED);
      answer([]);
      await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("3개의 메모 · 1건 동기화 대기");
      expect(await rowIds(viewer)).toEqual(["n1", "n2", "n3"]);
    });

    it("while changes wait after a failed synchronisation, the count line says so and why", async () => {
      await viewer.evaluate(() => localStorage.setItem("plumquill-sync-last-error-v1", "Google 연결 실패: 연결 거부"));
      await seed(viewer, three(), QUEUED);
      await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("1건 동기화 실패 · Google 연결 실패: 연결 거부");
      await emitFrom(viewer, "sync-diagnostic", "Google 연결 실패: 연결 거부");
      await seed(viewer, three(), QUEUED);
      await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("1건 동기화 실패 · Google 연결 실패: 연결 거부");
    });
  });

  it("with a cloud login the refresh button counts the notes and asks main to synchronise", async () => {
    await seed(viewer, three(), [{ operationId: "o1", kind: "delete", noteId: "x" }]);
    await viewer.evaluate(() => localStorage.setItem("plumquill-cloud-session-v1", JSON.stringify({ access_token: "t" })));
    try {
      await viewer.click("#refreshButton");
      await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("3개의 메모 · 1건 동기화 대기");
      expect(harness.fake.eventsOf("sync-request").map((event) => event.window)).toEqual(["viewer"]);
      // A filter change refreshes without asking.
      await viewer.selectOption("#viewerCategory", "카테고리 2");
      await expect.poll(() => textOf(viewer, "#viewerStatus")).toBe("0개의 메모 · 1건 동기화 대기");
      expect(harness.fake.eventsOf("sync-request")).toHaveLength(1);
    } finally {
      await viewer.evaluate(() => localStorage.removeItem("plumquill-cloud-session-v1"));
      await viewer.selectOption("#viewerCategory", "");
    }
  });
});

/** The note of `id` in the newest backup the page has written. */
function lastBackupNote(id: string): Record<string, unknown> | undefined {
  const backup = harness.fake.backups.at(-1) as { notes: Record<string, unknown>[] } | undefined;
  return backup?.notes.find((item) => item.id === id);
}

describe("editing in place", () => {
  it("holds off another window's broadcast until it is saved, then the list catches up", async () => {
    await seed(unclassified, three());
    await unclassified.dblclick(`${row("n1")} p`);
    await unclassified.keyboard.type(" 고침");
    await broadcastNotes(viewer, [...three(), note("z", { content: "다른 창", sortOrder: -5 })]);
    expect(await rowIds(unclassified)).toEqual(["n1", "n2", "n3"]);
    expect(await unclassified.evaluate(() => document.querySelector<HTMLTextAreaElement>(".inline-note-editor")!.value)).toBe("첫째 고침");

    await unclassified.keyboard.press("Control+Enter");
    await expect.poll(() => rowIds(unclassified)).toEqual(["z", "n1", "n2", "n3"]);
    expect(await textOf(unclassified, `${row("n1")} p`)).toBe("첫째 고침");
    const saved = (await storedNotes(unclassified)).find((item) => item.id === "n1")!;
    expect(saved).toMatchObject({ content: "첫째 고침", revision: 2 });
    expect((await storedQueue(unclassified)).map((operation) => [operation.kind, operation.noteId, operation.fields])).toEqual([
      ["update", "n1", ["content", "textStyle", "attachments"]],
    ]);
    // The backup is written with the save, not after the timer (the clock stands still).
    expect(lastBackupNote("n1")).toMatchObject({ content: "첫째 고침", revision: 2 });
  });

  it("follows its note through the service's id given while it was open", async () => {
    await seed(unclassified, [note("local-n", { content: "새 글" })]);
    await unclassified.dblclick(`${row("local-n")} p`);
    await unclassified.keyboard.type(" 고침");
    // The drain in main: the service took the create and gave the note its id.
    const renamed = (await storedNotes(viewer)).map((item) => ({ ...item, id: "srv-1", revision: 1 }));
    await viewer.evaluate(() => localStorage.setItem("plumquill-note-renames-v1", JSON.stringify([["local-n", "srv-1"]])));
    await broadcastNotes(viewer, renamed);
    await unclassified.keyboard.press("Control+Enter");
    await expect.poll(async () => (await storedNotes(unclassified)).map((item) => [item.id, item.content, item.revision])).toEqual([
      ["srv-1", "새 글 고침", 2],
    ]);
    expect((await storedQueue(unclassified)).map((operation) => [operation.kind, operation.noteId])).toEqual([["update", "srv-1"]]);
  });

  it("white space alone saves nothing and the editor stays", async () => {
    await seed(unclassified, three());
    await unclassified.dblclick(`${row("n1")} p`);
    await unclassified.fill(".inline-note-editor", "   ");
    await unclassified.keyboard.press("Control+Enter");
    expect(await rowClasses(unclassified, "n1")).toContain("editing");
    expect(await storedQueue(unclassified)).toEqual([]);
  });
});

describe("post-it keys", () => {
  it("arrows choose a row, Enter edits it, Delete trashes it and the choice moves on", async () => {
    // Fresh ids: the keyboard choice of an earlier case outlives its rows.
    await seed(unclassified, ["k1", "k2", "k3"].map((id, index) => note(id, { sortOrder: index })));
    await unclassified.click("body", { position: { x: 5, y: 5 } });
    const press = (key: string) => unclassified.keyboard.press(key);
    await press("ArrowUp");
    expect(await keyboardSelected(unclassified)).toEqual(["k3"]);
    await press("ArrowDown");
    expect(await keyboardSelected(unclassified)).toEqual(["k3"]);
    await press("ArrowUp");
    await press("ArrowUp");
    expect(await keyboardSelected(unclassified)).toEqual(["k1"]);

    await press("Enter");
    expect(await rowClasses(unclassified, "k1")).toContain("editing");
    await press("Escape");
    expect(await keyboardSelected(unclassified)).toEqual(["k1"]);

    await press("ArrowDown");
    await press("ArrowDown");
    await press("Delete");
    expect(await keyboardSelected(unclassified)).toEqual(["k2"]);
    await press("Delete");
    await press("Delete");
    expect(await rowIds(unclassified)).toEqual([]);
    expect(await keyboardSelected(unclassified)).toEqual([]);
    expect((await storedNotes(unclassified)).map((item) => item.archived)).toEqual([true, true, true]);
    expect((await storedQueue(unclassified)).map((operation) => `${operation.kind}:${operation.noteId}`)).toEqual([
      "delete:k3",
      "delete:k2",
      "delete:k1",
    ]);
  });

  it("N opens the composer, where n is a letter; Escape closes it and drops what was attached", async () => {
    await seed(unclassified, three());
    await unclassified.click("body", { position: { x: 5, y: 5 } });
    await unclassified.keyboard.press("n");
    expect(await unclassified.evaluate(() => [document.activeElement?.id, document.getElementById("viewerArea")!.classList.contains("composing")])).toEqual([
      "categoryComposer",
      true,
    ]);
    // The composer takes the list's place.
    expect(await unclassified.isVisible("#notesList")).toBe(false);
    await unclassified.keyboard.type("new");
    expect(await unclassified.inputValue("#categoryComposer")).toBe("new");
    await unclassified.setInputFiles("#categoryFileInput", { name: "a.png", mimeType: "image/png", buffer: Buffer.from("png") });
    expect(await unclassified.locator("#categoryImagePreview .quick-image-item").count()).toBe(1);
    await unclassified.keyboard.press("Escape");
    expect(await unclassified.evaluate(() => [
      document.getElementById("categoryComposer")!.classList.contains("show"),
      (document.getElementById("categoryComposer") as HTMLTextAreaElement).value,
      document.getElementById("categoryImagePreview")!.children.length,
    ])).toEqual([false, "", 0]);
    expect(await unclassified.isVisible("#notesList")).toBe(true);
    expect(await rowIds(unclassified)).toEqual(["n1", "n2", "n3"]);
  });

  it("Ctrl+Enter in the composer saves one note into the window's category, however often it is pressed", async () => {
    await seed(second, []);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    harness.fake.handle("save_local_attachment", async (args) => {
      await held;
      harness.fake.attachments.set(String(args.id), { mimeType: String(args.mimeType), dataBase64: String(args.dataBase64) });
      return null;
    });
    await second.click("#categoryAddButton");
    await second.fill("#categoryComposer", "  초록 메모  ");
    await second.setInputFiles("#categoryFileInput", { name: "표.pdf", mimeType: "application/pdf", buffer: Buffer.from("pdf") });
    await second.focus("#categoryComposer");
    await second.keyboard.press("Control+Enter");
    await second.keyboard.press("Control+Enter");
    release();
    await expect.poll(() => rowIds(second)).toHaveLength(1);
    const [saved] = await storedNotes(second);
    expect(saved).toMatchObject({ content: "초록 메모", category: "카테고리 2", revision: 1, tags: "", pinned: false, archived: false });
    expect(Object.values(saved.attachmentMeta)).toEqual([{ kind: "file", name: "표.pdf", mimeType: "application/pdf", size: 3 }]);
    expect(await storedQueue(second)).toEqual([]);
    expect(lastBackupNote(saved.id)).toMatchObject({ content: "초록 메모" });
    expect(await second.evaluate(() => document.getElementById("categoryComposer")!.classList.contains("show"))).toBe(false);
  });
});

describe("drags", () => {
  const centre = async (page: Page, selector: string) => {
    const box = (await page.locator(selector).boundingBox())!;
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  /** Presses the handle of one post-it row and moves it over another, still pressed. */
  const dragHandle = async (draggedId: string, ontoId: string) => {
    const from = await centre(unclassified, `${row(draggedId)} .note-reorder-handle`);
    const onto = await centre(unclassified, row(ontoId));
    await unclassified.mouse.move(from.x, from.y);
    await unclassified.mouse.down();
    await unclassified.mouse.move(onto.x, onto.y, { steps: 4 });
  };

  it("a hold under 160 ms starts no drag; a longer one hands the row's note to the native drag", async () => {
    await seed(unclassified, three());
    const at = await centre(unclassified, `${row("n2")} p`);
    await unclassified.mouse.move(at.x, at.y);
    await unclassified.mouse.down();
    await unclassified.clock.runFor(150);
    await unclassified.mouse.up();
    await unclassified.clock.runFor(500);
    expect(harness.fake.callsOf("begin_note_drag")).toEqual([]);

    await unclassified.mouse.down();
    await unclassified.clock.runFor(170);
    await expect.poll(() => harness.fake.callsOf("begin_note_drag").length).toBe(1);
    const [call] = harness.fake.callsOf("begin_note_drag");
    expect(call.args).toMatchObject({ note: { id: "n2", content: "둘째" }, sourceLabel: "unclassified" });
    expect(await rowClasses(unclassified, "n2")).toContain("dragging");
    // Only the dragged row fades; every other row stays as it was drawn.
    const opacity = (id: string) => unclassified.$eval(row(id), (element) => getComputedStyle(element).opacity);
    expect([await opacity("n2"), await opacity("n1")]).toEqual(["0.35", "1"]);
    // Released without reaching a post-it window: the mark goes, nothing moves.
    await harness.fake.emitFromNative("native-note-drop", { category: "", note: call.args.note, sourceLabel: "unclassified" });
    await unclassified.mouse.up();
    expect(await rowClasses(unclassified, "n2")).not.toContain("dragging");
    expect(await storedQueue(unclassified)).toEqual([]);
  });

  it("a native drag that cannot start takes the dragging mark away again", async () => {
    await seed(unclassified, three());
    harness.fake.handle("begin_note_drag", () => {
      throw "no pointer";
    });
    const at = await centre(unclassified, `${row("n1")} p`);
    await unclassified.mouse.move(at.x, at.y);
    await unclassified.mouse.down();
    await unclassified.clock.runFor(200);
    await expect.poll(() => harness.fake.callsOf("begin_note_drag").length).toBe(1);
    await unclassified.mouse.up();
    await expect.poll(() => rowClasses(unclassified, "n1")).not.toContain("dragging");
  });

  it("the handle puts a note in the place of the row it is released over; only changed numbers are queued", async () => {
    const five = [1, 2, 3, 4, 5].map((n) => note(`r${n}`, { sortOrder: n * 1000 }));
    await seed(unclassified, five);
    await dragHandle("r1", "r3");
    expect(await rowClasses(unclassified, "r3")).toContain("reorder-target");
    await unclassified.mouse.up();
    await expect.poll(() => rowIds(unclassified)).toEqual(["r2", "r3", "r1", "r4", "r5"]);
    expect((await storedQueue(unclassified)).map((operation) => [operation.noteId, operation.fields])).toEqual([
      ["r2", ["sortOrder"]],
      ["r3", ["sortOrder"]],
      ["r1", ["sortOrder"]],
    ]);
    const renumbered = await storedNotes(unclassified);
    expect(five.map(({ id }) => renumbered.find((item) => item.id === id)).map((item) => [item!.id, item!.sortOrder, item!.revision])).toEqual([
      ["r1", 3000, 2],
      ["r2", 1000, 2],
      ["r3", 2000, 2],
      ["r4", 4000, 1],
      ["r5", 5000, 1],
    ]);
    // The renumbered notes are queued together: one notice to the drain, not one per note.
    expect(harness.fake.eventsOf("sync-schedule")).toHaveLength(1);
    expect(harness.fake.callsOf("begin_note_drag")).toEqual([]);

    // Released over its own row: nothing changes.
    const own = await centre(unclassified, `${row("r4")} .note-reorder-handle`);
    await unclassified.mouse.move(own.x, own.y);
    await unclassified.mouse.down();
    await unclassified.mouse.move(own.x, own.y + 2);
    await unclassified.mouse.up();
    expect(await storedQueue(unclassified)).toHaveLength(3);
  });

  it("a reorder the store cannot take keeps the list and its numbers, and says why", async () => {
    const three = [1, 2, 3].map((n) => note(`r${n}`, { sortOrder: n * 1000 }));
    await seed(unclassified, three);
    await failWrites(unclassified, "plumquill-notes-store-v1");
    await dragHandle("r1", "r3");
    await unclassified.mouse.up();
    await expect.poll(() => textOf(unclassified, "#viewerStatus")).toBe(
      "메모 저장 실패: 메모 저장 공간(5MB)이 가득 찼습니다. 휴지통을 비우거나 메모를 줄여 주세요.",
    );
    await restoreWrites(unclassified);
    expect(await unclassified.evaluate(() => getComputedStyle(document.getElementById("viewerStatus")!).display)).not.toBe("none");
    expect(await rowIds(unclassified)).toEqual(["r1", "r2", "r3"]);
    expect((await storedNotes(unclassified)).map((item) => item.sortOrder)).toEqual([1000, 2000, 3000]);
    expect(await storedQueue(unclassified)).toEqual([]);
  });

  it("a drop on another post-it window moves the note there at once, from the stored note", async () => {
    await seed(unclassified, [note("m", { content: "저장된 글" }), note("k", { category: "카테고리 2" })]);
    // Only the optimistic notice acts: the store broadcast that follows is refused.
    harness.fake.refusedEvents.add("notes-local-changed");
    const dragged = note("m", { content: "끌기 시작 때 글" });
    await harness.fake.emitFromNative("native-note-drop", { category: "카테고리 2", note: dragged, sourceLabel: "unclassified" });
    await expect.poll(() => rowIds(second)).toEqual(["m", "k"]);
    expect(await rowIds(unclassified)).toEqual([]);
    await expect.poll(() => textOf(unclassified, "#viewerStatus")).toBe("분류 이동 실패: event delivery failed");
    // A post-it window keeps its status line hidden but for such a notice.
    expect(await unclassified.evaluate(() => getComputedStyle(document.getElementById("viewerStatus")!).display)).not.toBe("none");
    const moved = (await storedNotes(second)).find((item) => item.id === "m")!;
    expect(moved).toMatchObject({ category: "카테고리 2", content: "저장된 글", revision: 2 });
    expect((await storedQueue(second)).map((operation) => [operation.kind, operation.noteId, operation.fields])).toEqual([["update", "m", ["category"]]]);
    const [notice] = harness.fake.eventsOf("notes-move-optimistic");
    expect(notice.payload).toMatchObject({ note: { id: "m", category: "미분류", revision: 2 }, sourceLabel: "unclassified", targetCategory: "카테고리 2", rollback: false });
  });

  it("a drop of a note that is gone, or on its own window, changes and queues nothing", async () => {
    await seed(unclassified, [note("m")]);
    const revision = await unclassified.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1"));
    await harness.fake.emitFromNative("native-note-drop", { category: "카테고리 2", note: note("gone"), sourceLabel: "unclassified" });
    await harness.fake.emitFromNative("native-note-drop", { category: "미분류", note: note("m"), sourceLabel: "unclassified" });
    expect(await storedQueue(unclassified)).toEqual([]);
    expect(await unclassified.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1"))).toBe(revision);
    expect(harness.fake.eventsOf("notes-move-optimistic")).toEqual([]);
  });

  it("a deleted row leaves the shown list, so a reorder before the next rendering cannot bring it back", async () => {
    await seed(unclassified, three());
    harness.fake.refusedEvents.add("notes-local-changed");
    // The button shows while the pointer is over its row, as a user reaches it.
    await unclassified.hover(row("n2"));
    await unclassified.click(`${row("n2")} .note-delete`);
    expect(await rowIds(unclassified)).toEqual(["n1", "n3"]);
    const from = await centre(unclassified, `${row("n1")} .note-reorder-handle`);
    const onto = await centre(unclassified, row("n3"));
    await unclassified.mouse.move(from.x, from.y);
    await unclassified.mouse.down();
    await unclassified.mouse.move(onto.x, onto.y, { steps: 4 });
    await unclassified.mouse.up();
    await expect.poll(() => rowIds(unclassified)).toEqual(["n3", "n1"]);
    expect((await storedNotes(unclassified)).find((item) => item.id === "n2")).toMatchObject({ archived: true, revision: 2 });
  });
});

describe("what the rows show", () => {
  const LONG = "오늘 할 일과 떠오른 생각을 길게 적어 둡니다. ".repeat(6);
  const shown = (page: Page, selector: string) => page.evaluate((selector) => (document.querySelector(selector)?.getClientRects().length ?? 0) > 0, selector);

  it("an empty list says so in the viewer; a post-it window stays blank", async () => {
    await seed(viewer, []);
    await expect.poll(() => textOf(viewer, "#notesList")).toBe("표시할 메모가 없습니다.");
    expect(await shown(viewer, "#notesList > .viewer-empty")).toBe(true);
    await expect.poll(() => unclassified.evaluate(() => document.querySelector("#notesList > .viewer-empty") !== null)).toBe(true);
    expect(await shown(unclassified, "#notesList > .viewer-empty")).toBe(false);
  });

  it("a post-it row: one handle glyph on one line, its text cut with an ellipsis, clear of the delete button and the scroll bar", async () => {
    await seed(unclassified, Array.from({ length: 30 }, (_, index) => note(`l${index}`, { content: LONG, sortOrder: index })));
    const look = () =>
      unclassified.evaluate(() => {
        const row = document.querySelector<HTMLElement>("#notesList > .viewer-note")!;
        const handle = row.querySelector<HTMLElement>(".note-reorder-handle")!;
        const text = row.querySelector("p")!;
        const own = document.createRange();
        own.selectNodeContents(handle);
        const lines = document.createRange();
        lines.selectNodeContents(text);
        const firstLine = [...lines.getClientRects()].sort((a, b) => a.top - b.top || b.right - a.right)[0];
        const button = row.querySelector(".note-delete")!.getBoundingClientRect();
        const list = document.getElementById("notesList")!.getBoundingClientRect();
        return {
          glyph: getComputedStyle(handle, "::before").content,
          ownTextWidth: Math.round(own.getBoundingClientRect().width),
          handleHeight: Math.round(handle.getBoundingClientRect().height),
          ellipsis: getComputedStyle(text).textOverflow === "ellipsis" && text.scrollWidth > text.clientWidth,
          // A collapsed row's text is cut at its own box; an expanded one's first line wraps before it.
          textClearOfButton: Math.min(text.getBoundingClientRect().right, firstLine.right) <= button.left,
          buttonClearOfScrollBar: button.right <= list.right - 10,
        };
      });
    expect(await look()).toMatchObject({ glyph: '"✓"', ownTextWidth: 0, ellipsis: true, textClearOfButton: true, buttonClearOfScrollBar: true });
    const collapsed = (await look()).handleHeight;
    await unclassified.click(`${row("l0")} p`);
    await unclassified.clock.runFor(250);
    expect(await rowClasses(unclassified, "l0")).toContain("expanded");
    expect(await look()).toMatchObject({ handleHeight: collapsed, textClearOfButton: true, buttonClearOfScrollBar: true });
    await unclassified.hover(row("l1"));
    expect(await unclassified.evaluate(() => getComputedStyle(document.querySelector(".viewer-note:hover .note-reorder-handle")!, "::before").content)).toBe('"⋮⋮"');
  });

  it("the reorder line under the pointer is 2 px", async () => {
    await seed(unclassified, three());
    const from = (await unclassified.locator(`${row("n1")} .note-reorder-handle`).boundingBox())!;
    const onto = (await unclassified.locator(row("n3")).boundingBox())!;
    await unclassified.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await unclassified.mouse.down();
    await unclassified.mouse.move(onto.x + onto.width / 2, onto.y + onto.height / 2, { steps: 4 });
    expect(await unclassified.evaluate(() => getComputedStyle(document.querySelector(".reorder-target")!).boxShadow)).toMatch(/ 0px 2px 0px 0px inset$/);
    await unclassified.mouse.move(from.x + from.width / 2, from.y + from.height / 2, { steps: 4 });
    await unclassified.mouse.up();
  });

  it("an inline editor's attach button draws its clip, with no empty strip beside it", async () => {
    await seed(unclassified, three());
    await unclassified.dblclick(`${row("n1")} p`);
    const tools = await unclassified.evaluate(() => {
      const icon = document.querySelector(".inline-attachment-tools .attachment-button svg")!.getBoundingClientRect();
      const strip = document.querySelector(".inline-attachment-tools .inline-attachment-preview")!;
      return { icon: [Math.round(icon.width), Math.round(icon.height)], strip: strip.getClientRects().length };
    });
    expect(tools).toEqual({ icon: [18, 18], strip: 0 });
  });

  it("the viewer's format toolbar leaves the filter and the refresh button uncovered", async () => {
    await seed(viewer, three());
    await viewer.dblclick(`${row("n1")} p`);
    const overlaps = await viewer.evaluate(() => {
      const bar = document.getElementById("noteFormatToolbar")!.getBoundingClientRect();
      return ["viewerCategory", "refreshButton"].filter((id) => {
        const box = document.getElementById(id)!.getBoundingClientRect();
        return bar.left < box.right && box.left < bar.right && bar.top < box.bottom && box.top < bar.bottom;
      });
    });
    expect(overlaps).toEqual([]);
    expect(await shown(viewer, "#noteFormatToolbar")).toBe(true);
    await viewer.keyboard.press("Escape");
  });

  it("a hold that starts the native drag leaves no text selected", async () => {
    await seed(unclassified, three());
    const box = (await unclassified.locator(`${row("n2")} p`).boundingBox())!;
    await unclassified.mouse.move(box.x + 2, box.y + box.height / 2);
    await unclassified.mouse.down();
    await unclassified.mouse.move(box.x + 30, box.y + box.height / 2, { steps: 3 });
    // Nor does the press select any before the hold has become a drag.
    expect(await unclassified.evaluate(() => getSelection()?.toString())).toBe("");
    await unclassified.clock.runFor(200);
    await expect.poll(() => harness.fake.callsOf("begin_note_drag").length).toBe(1);
    expect(await unclassified.evaluate(() => getSelection()?.toString())).toBe("");
    await unclassified.mouse.up();
    await harness.fake.emitFromNative("native-note-drop", { category: "", note: note("n2"), sourceLabel: "unclassified" });
  });

  it("a one-line viewer row is as tall as its line and padding; its meta line reads at 4.5:1 or more on every paper", async () => {
    await seed(viewer, [note("short", { content: "한 줄" })]);
    const look = () =>
      viewer.evaluate(() => {
        const row = document.querySelector<HTMLElement>("#notesList > .viewer-note")!;
        const style = getComputedStyle(row);
        const inner = row.getBoundingClientRect().height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
        const meta = row.querySelector(".viewer-note-meta")!;
        return { inner: Math.round(inner), line: Math.round(row.querySelector("p")!.getBoundingClientRect().height), meta: getComputedStyle(meta).color };
      });
    // Polled: until the page is drawn a row counts at its intrinsic height.
    await expect.poll(async () => { const { inner, line } = await look(); return inner - line; }).toBeLessThanOrEqual(2); // its borders
    const collapsed = await look();
    const channels = (colour: string) => colour.match(/[\d.]+/g)!.map(Number);
    const luminance = ([r, g, b]: number[]) => {
      const linear = (c: number) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
      return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const ratio = (a: number[], b: number[]) => {
      const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (light + 0.05) / (dark + 0.05);
    };
    const meta = channels(collapsed.meta);
    // The papers of the colour classes, bare (post-it rows) and under a row's white card.
    for (const paper of [[0xff, 0xf4, 0xa8], [0xcf, 0xe9, 0xff], [0xd8, 0xf3, 0xc8], [0xff, 0xe0, 0xb5], [0xe8, 0xd8, 0xff]]) {
      const card = paper.map((c) => 255 * (0x78 / 255) + c * (1 - 0x78 / 255));
      expect(Math.min(ratio(meta, paper), ratio(meta, card))).toBeGreaterThanOrEqual(4.5);
    }
  });
});

describe("attachments a post-it window refuses", () => {
  const notice = () =>
    unclassified.evaluate(() => {
      const line = document.getElementById("viewerStatus")!;
      return { text: line.textContent, shown: line.getClientRects().length > 0 };
    });
  const dropOnList = (files: { name: string; type: string; size: number }[]) =>
    unclassified.evaluate((files) => {
      const data = new DataTransfer();
      for (const file of files) data.items.add(new File([new Uint8Array(file.size)], file.name, { type: file.type }));
      document.getElementById("notesList")!.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, files);

  it.each([
    { name: "an empty file dropped on the list", files: [{ name: "빈.txt", type: "text/plain", size: 0 }], reason: "빈 파일(0바이트)은 첨부할 수 없습니다." },
    { name: "an empty picture dropped on the list", files: [{ name: "빈.png", type: "image/png", size: 0 }], reason: "빈 파일(0바이트)은 첨부할 수 없습니다." },
    { name: "a picture over 10 MB dropped on the list", files: [{ name: "큰.png", type: "image/png", size: 10 * 1024 * 1024 + 1 }], reason: "첨부 파일 하나는 10MB 이하만 저장할 수 있습니다." },
  ])("$name: no note, and the reason shows", async ({ files, reason }) => {
    await seed(unclassified, three());
    await dropOnList(files);
    await expect.poll(notice).toEqual({ text: reason, shown: true });
    expect(await rowIds(unclassified)).toEqual(["n1", "n2", "n3"]);
    expect(harness.fake.callsOf("save_local_attachment")).toEqual([]);
    await unclassified.clock.runFor(6_000);
    expect((await notice()).shown).toBe(false);
  });

  it("an empty file chosen in the composer waits nowhere, and the reason shows", async () => {
    await seed(unclassified, three());
    await unclassified.keyboard.press("n");
    await unclassified.setInputFiles("#categoryFileInput", [
      { name: "빈.pdf", mimeType: "application/pdf", buffer: Buffer.alloc(0) },
      { name: "표.pdf", mimeType: "application/pdf", buffer: Buffer.from("pdf") },
    ]);
    expect(await unclassified.evaluate(() => [...document.querySelectorAll("#categoryImagePreview .quick-file-item span")].map((name) => name.textContent))).toEqual([
      "첨부 · 표.pdf",
    ]);
    expect(await notice()).toEqual({ text: "빈 파일(0바이트)은 첨부할 수 없습니다.", shown: true });
    await unclassified.keyboard.press("Escape");
  });

  it("an empty file chosen in an inline editor waits nowhere, and the reason shows", async () => {
    await seed(unclassified, three());
    await unclassified.dblclick(`${row("n1")} p`);
    await unclassified.setInputFiles(`${row("n1")} .inline-attachment-tools input`, [{ name: "빈.txt", mimeType: "text/plain", buffer: Buffer.alloc(0) }]);
    expect(await unclassified.evaluate(() => document.querySelector(".inline-attachment-preview")!.children.length)).toBe(0);
    expect(await notice()).toEqual({ text: "빈 파일(0바이트)은 첨부할 수 없습니다.", shown: true });
    await unclassified.keyboard.press("Escape");
  });
});

describe("window activation", () => {
  it("the focus an opening brings asks the script service for no second list; a focus after a blur asks again", async () => {
    await viewer.evaluate(() => {
      localStorage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/d/exec");
      localStorage.setItem("plumquill-api-token", "t".repeat(32));
    });
    harness.fake.handle("get_google_notes", () => []);
    // The page clock is the context's, paused: it moves on while the window opens.
    let started = false;
    const opening = harness.fake.open(harness.server.origin, "category-5").finally(() => (started = true));
    while (!started) await viewer.clock.runFor(50);
    const opened = await opening;
    try {
      await expect.poll(() => harness.fake.callsOf("get_google_notes", "category-5").length).toBe(1);
      await opened.evaluate(() => window.dispatchEvent(new Event("focus")));
      await viewer.clock.runFor(1_000);
      expect(harness.fake.callsOf("get_google_notes", "category-5")).toHaveLength(1);
      await opened.evaluate(() => {
        window.dispatchEvent(new Event("blur"));
        window.dispatchEvent(new Event("focus"));
      });
      await expect.poll(() => harness.fake.callsOf("get_google_notes", "category-5").length).toBe(2);
    } finally {
      await opened.close();
      await viewer.evaluate(() => ["plumquill-web-app-url", "plumquill-api-token"].forEach((key) => localStorage.removeItem(key)));
    }
  });


  it("one activation that brings two focus events asks main for one passive synchronisation", async () => {
    await viewer.evaluate(() => window.dispatchEvent(new Event("blur")));
    await viewer.clock.runFor(31_000);
    harness.fake.emitted.length = 0;
    // As WebKitGTK does for one activation of the window: two focus events, no blur between.
    await viewer.evaluate(() => {
      window.dispatchEvent(new Event("focus"));
      window.dispatchEvent(new Event("focus"));
    });
    expect(harness.fake.eventsOf("sync-passive-request").filter((event) => event.window === "viewer")).toHaveLength(1);
  });
});
