// The board in a real page: its panels, the composers, the card drags, the edits in place,
// the sync button answered by main, and the board holding still while it is busy.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { broadcastNotes, emitFrom, note, seed, storedNotes, storedQueue, textOf } from "./listSupport";
import { deliverFiles } from "./quickSupport";
import { DEFAULT_CATEGORIES } from "../../src/store/categories";

let harness: Harness;
let board: Page;
let main: Page;

const card = (id: string) => `#boardArea .board-note[data-note-id="${id}"]`;
const panel = (name: string) => `#boardArea .board-panel[data-category="${name}"]`;

/** Every panel: its category, header texts, children and card ids, in document order. */
const panels = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>("#boardArea .board-panel")].map((element) => ({
      category: element.dataset.category,
      paper: element.style.getPropertyValue("--board-paper"),
      inGrid: element.parentElement!.id === "boardCategoryGrid",
      cards: [...element.querySelectorAll<HTMLElement>(".board-note")].map((item) => item.dataset.noteId),
    })),
  );

const cardsOf = (page: Page, name: string) =>
  page.evaluate((selector) => [...document.querySelectorAll<HTMLElement>(`${selector} .board-note`)].map((item) => item.dataset.noteId), panel(name));

const classesOf = (page: Page, selector: string) => page.evaluate((selector) => [...document.querySelector(selector)!.classList], selector);

beforeAll(async () => {
  harness = await openHarness();
  main = await harness.fake.open(harness.server.origin, "main");
  board = await harness.fake.open(harness.server.origin, "board");
  await board.setViewportSize({ width: 1280, height: 760 });
  await board.clock.install();
  await board.clock.pauseAt(Date.now() + 60_000);
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  // A composer or editor a case left open or holding something.
  await board.evaluate(() => {
    for (const composer of document.querySelectorAll<HTMLTextAreaElement>("#boardArea .board-composer")) composer.value = "";
    for (const remove of document.querySelectorAll<HTMLButtonElement>("#boardArea .board-attachment-preview button")) remove.click();
  });
  for (const open of await board.$$("#boardArea .board-composer, #boardArea .inline-note-editor")) {
    if (await open.isVisible()) await open.press("Escape");
  }
  await board.clock.runFor(8_000);
  harness.fake.emitted.length = 0;
});

const UNCLASSIFIED_NOTES = () => [
  note("u1", { sortOrder: 2000 }),
  note("u2", { sortOrder: 1000 }),
  note("u3", { sortOrder: 3000, archived: true }),
];

describe("panels", () => {
  it("unclassified first, then one panel per category in list order, each with only its own notes in order", async () => {
    await seed(board, [
      ...UNCLASSIFIED_NOTES(),
      note("t1", { category: "해야할 일" }),
      note("x1", { category: "없는 분류" }),
      note("m1", { category: "수학", sortOrder: 5 }),
      note("m2", { category: "수학", sortOrder: -5 }),
    ]);
    const shown = await panels(board);
    expect(shown.map((item) => item.category)).toEqual([
      "미분류",
      "해야할 일",
      "카테고리 2",
      "카테고리 3",
      "업무포털",
      "쿨 메시지",
      "카테고리 6",
      "학급 전달",
      "수학",
      "카테고리 9",
    ]);
    expect(shown[0]).toEqual({ category: "미분류", paper: "#fff4a8", inGrid: false, cards: ["u2", "u1"] });
    expect(shown[1]).toEqual({ category: "해야할 일", paper: "#cfe9ff", inGrid: true, cards: ["t1"] });
    expect(shown[8].cards).toEqual(["m2", "m1"]);
    // A note of a category that is not in the list shows nowhere.
    expect(shown.flatMap((item) => item.cards)).not.toContain("x1");
    expect(await textOf(board, `${panel("카테고리 2")} .board-notes .viewer-empty`)).toBe("메모 없음");
  });

  it("a panel and a card hold their parts in order, the names as text", async () => {
    await seed(board, [note("h1", { category: "카테고리 3", content: "<b>굵게</b>" })]);
    const structure = await board.evaluate(
      ([panelSelector, cardSelector]) => {
        const element = document.querySelector<HTMLElement>(panelSelector)!;
        const item = document.querySelector<HTMLElement>(cardSelector)!;
        const handle = item.querySelector<HTMLElement>(".board-drag-handle")!;
        return {
          panel: [...element.children].map((child) => `${child.tagName.toLowerCase()}.${child.className}`),
          header: element.querySelector("header strong")!.textContent,
          add: element.querySelector<HTMLButtonElement>("header button")!.title,
          placeholder: element.querySelector<HTMLTextAreaElement>(".board-composer")!.placeholder,
          attach: element.querySelector(".board-attachment-row .attachment-button")!.getAttribute("aria-label"),
          card: [...item.children].map((child) => `${child.tagName.toLowerCase()}.${child.className}`),
          cardCategory: item.dataset.category,
          handle: [handle.draggable, handle.title, handle.textContent],
          text: item.querySelector("p")!.textContent,
          bold: item.querySelectorAll("b").length,
          remove: [item.querySelector(".note-delete")!.textContent, item.querySelector<HTMLElement>(".note-delete")!.title],
        };
      },
      [panel("카테고리 3"), card("h1")] as const,
    );
    expect(structure).toEqual({
      panel: [
        "header.",
        "textarea.board-composer",
        "div.quick-image-preview board-attachment-preview",
        "div.board-attachment-row",
        "div.board-notes",
      ],
      header: "<카테고리 3>",
      add: "카테고리 3 메모 추가",
      placeholder: "메모 입력 후 Ctrl+Enter",
      attach: "사진 또는 파일 첨부",
      card: ["span.note-reorder-handle board-drag-handle", "p.single-spaced", "div.note-images", "div.note-files", "button.note-delete"],
      cardCategory: "카테고리 3",
      handle: [true, "드래그하여 순서 또는 카테고리 변경", ""],
      text: "<b>굵게</b>",
      bold: 0,
      remove: ["🗑", "메모 삭제"],
    });
  });

  it("a card keeps the spaces its text needs; single spaces between words collapse into the same lines", async () => {
    const texts: Record<string, [string, string]> = {
      words: ["오늘 할 일과 떠오른 생각을 적어 둡니다. ".repeat(8).trim(), "pre-line"],
      lines: ["첫 줄\n둘째 줄\n\n넷째 줄\n", "pre-line"],
      unbroken: ["오늘할일과떠오른생각을적어둡니다".repeat(12), "pre-line"],
      double: ["두  칸", "pre-wrap"],
      indented: ["목록\n  하나", "pre-wrap"],
      leading: [" 앞 칸", "pre-wrap"],
      trailing: ["뒤 칸 ", "pre-wrap"],
      lineEnd: ["줄 끝 \n다음 줄", "pre-wrap"],
      tab: ["탭\t하나", "pre-wrap"],
      carriageReturn: ["줄\r\n다음", "pre-wrap"],
    };
    await seed(board, Object.entries(texts).map(([id, [content]], order) => note(id, { content, sortOrder: order })));
    const drawn = await board.evaluate(
      (ids) =>
        Object.fromEntries(
          ids.map((id) => {
            const text = document.querySelector<HTMLElement>(`#boardArea .board-note[data-note-id="${id}"] p`)!;
            const lines = text.getClientRects()[0].height;
            const whiteSpace = getComputedStyle(text).whiteSpace;
            text.style.whiteSpace = "pre-wrap";
            const keptLines = text.getClientRects()[0].height;
            text.style.whiteSpace = "";
            return [id, [whiteSpace, lines === keptLines]];
          }),
        ),
      Object.keys(texts),
    );
    expect(drawn).toEqual(Object.fromEntries(Object.entries(texts).map(([id, [, whiteSpace]]) => [id, [whiteSpace, true]])));
  });

  it("a panel of long notes places its cards until they reach a screen and a half down, and no further", async () => {
    await seed(board, []);
    const long = "오늘 할 일과 떠오른 생각을 적어 둡니다. ".repeat(12);
    await seed(board, Array.from({ length: 40 }, (_, i) => note(`l${i}`, { content: long, sortOrder: i })));
    const reach = await board.evaluate((selector) => {
      const holder = document.querySelector<HTMLElement>(`${selector} .board-notes`)!;
      const top = holder.getBoundingClientRect().top;
      const screens = [...holder.children].map((card) => (card.getBoundingClientRect().bottom - top) / holder.clientHeight);
      return { placed: screens.length, beforeLast: screens.at(-2)!, last: screens.at(-1)! };
    }, panel("미분류"));
    expect(reach.placed).toBeLessThan(40);
    expect(reach.beforeLast).toBeLessThanOrEqual(1.5);
    expect(reach.last).toBeGreaterThan(1.5);
  });

  it("a panel of long notes scrolled a little at a time brings its next cards to the last", async () => {
    await board.bringToFront(); // a page out of sight draws no frames, and so sees no scrolling
    await seed(board, []);
    const long = "오늘 할 일과 떠오른 생각을 적어 둡니다. ".repeat(12);
    const notes = Array.from({ length: 30 }, (_, i) => note(`s${i}`, { content: long, sortOrder: i }));
    await seed(board, notes);
    for (let scrolls = 0; scrolls < 400 && (await cardsOf(board, "미분류")).length < 30; scrolls++) {
      await board.evaluate((selector) => (document.querySelector(`${selector} .board-notes`)!.scrollTop += 60), panel("미분류"));
      await board.clock.runFor(50);
    }
    expect(await cardsOf(board, "미분류")).toEqual(notes.map((shown) => shown.id));
  });

  it("a card's handle shows ✓, and ⠿ while the pointer is over the card", async () => {
    await seed(board, [note("g1")]);
    const glyph = () => board.evaluate((selector) => getComputedStyle(document.querySelector(selector)!, "::before").content, `${card("g1")} .board-drag-handle`);
    await board.mouse.move(1, 1);
    expect(await glyph()).toBe('"✓"');
    await board.hover(`${card("g1")} p`);
    expect(await glyph()).toBe('"⠿"');
  });

  it("follow a changed category list", async () => {
    await seed(board, [note("r1", { category: "새 이름" })]);
    const renamed = [{ slot: 1, name: "새 이름", color: "#123456" }, { slot: 2, name: "둘", color: "#d8f3c8" }];
    await emitFrom(main, "categories-changed", renamed);
    await expect.poll(async () => (await panels(board)).map((item) => [item.category, item.paper, item.cards])).toEqual([
      ["미분류", "#fff4a8", []],
      ["새 이름", "#123456", ["r1"]],
      ["둘", "#d8f3c8", []],
    ]);
    await emitFrom(main, "categories-changed", null);
    expect((await panels(board)).length).toBe(3);
    await emitFrom(main, "categories-changed", DEFAULT_CATEGORIES);
    await expect.poll(async () => (await panels(board)).length).toBe(10);
  });

  it("a panel's text reads on its paper, and a long name leaves its + in view", async () => {
    await board.setViewportSize({ width: 1000, height: 700 });
    const long = "가".repeat(40);
    await emitFrom(main, "categories-changed", [
      { slot: 1, name: "검정", color: "#000000" },
      { slot: 2, name: long, color: "#fff" },
      { slot: 3, name: "짙은 남색", color: "#1a237e" },
    ]);
    await expect.poll(async () => (await panels(board)).length).toBe(4);
    const looks = await board.evaluate((names) =>
      names.map((name) => {
        const panel = document.querySelector(`#boardArea .board-panel[data-category="${name}"]`)!;
        const box = panel.getBoundingClientRect();
        const plus = panel.querySelector("header button")!.getBoundingClientRect();
        return [getComputedStyle(panel.querySelector("header strong")!).color, plus.width >= 20 && plus.right <= box.right];
      }),
    ["검정", long, "짙은 남색"]);
    expect(looks).toEqual([
      ["rgb(255, 253, 244)", true],
      ["rgb(43, 36, 20)", true],
      ["rgb(255, 253, 244)", true],
    ]);
    await emitFrom(main, "categories-changed", DEFAULT_CATEGORIES);
    await expect.poll(async () => (await panels(board)).length).toBe(10);
    await board.setViewportSize({ width: 420, height: 300 });
  });

  it("a change keeps the panels, the cards of unchanged notes and what an empty panel shows; new, changed and moved notes get cards anew", async () => {
    await seed(board, [note("k1"), note("k2", { sortOrder: 1 }), note("k3", { category: "수학" }), note("k4", { category: "수학", sortOrder: 1 })]);
    await board.evaluate(() =>
      document
        .querySelectorAll<HTMLElement>("#boardArea .board-panel, #boardArea .board-note, #boardArea .viewer-empty")
        .forEach((element) => (element.dataset.mark = "old")),
    );
    // The same note with its members in another order is the same note.
    const k4 = Object.fromEntries(Object.entries(note("k4", { category: "수학", sortOrder: 1 })).reverse());
    await broadcastNotes(main, [note("n1", { sortOrder: -1 }), note("k1"), note("k2", { sortOrder: 1, content: "고침" }), note("k3", { category: "해야할 일" }), k4]);
    const shown = await board.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>("#boardArea .board-panel")]
        .filter((element) => ["미분류", "해야할 일", "수학"].includes(element.dataset.category!))
        .map((element) => [
          element.dataset.category,
          element.dataset.mark ?? "new",
          [...element.querySelectorAll<HTMLElement>(".board-note")].map((item) => `${item.dataset.noteId}:${item.dataset.mark ?? "new"}:${item.querySelector("p")!.textContent}`),
        ]),
    );
    expect(shown).toEqual([
      ["미분류", "old", ["n1:new:n1", "k1:old:k1", "k2:new:고침"]],
      ["해야할 일", "old", ["k3:new:k3"]],
      ["수학", "old", ["k4:old:k4"]],
    ]);
    expect((await panels(board)).length).toBe(10);
    const emptyMarks = await board.evaluate(() => [...document.querySelectorAll<HTMLElement>("#boardArea .viewer-empty")].map((element) => element.dataset.mark ?? "new"));
    expect(emptyMarks.length).toBeGreaterThan(0);
    expect(new Set(emptyMarks)).toEqual(new Set(["old"]));
  });

  it("a click expands a card after a pause, a double-click does not toggle it", async () => {
    await seed(board, [note("e1", { content: "펼침" })]);
    await board.click(`${card("e1")} p`);
    expect(await classesOf(board, card("e1"))).not.toContain("expanded");
    await board.clock.runFor(250);
    expect(await classesOf(board, card("e1"))).toContain("expanded");
    // Kept across renderings.
    await broadcastNotes(main, [note("e1", { content: "펼침" })]);
    expect(await classesOf(board, card("e1"))).toContain("expanded");
    await board.click(`${card("e1")} p`);
    await board.clock.runFor(250);
    expect(await classesOf(board, card("e1"))).not.toContain("expanded");
  });

  it("the delete button sends a card to the trash at once and queues its delete", async () => {
    await seed(board, [note("d1"), note("d2", { sortOrder: 1 })]);
    await board.hover(card("d1"));
    await board.click(`${card("d1")} .note-delete`);
    expect(await cardsOf(board, "미분류")).toEqual(["d2"]);
    expect((await storedNotes(board)).find((item) => item.id === "d1")).toMatchObject({ archived: true, revision: 2 });
    expect((await storedQueue(board)).map((operation) => `${operation.kind}:${operation.noteId}`)).toEqual(["delete:d1"]);
  });
});

describe("panel composers", () => {
  const composer = (name: string) => `${panel(name)} .board-composer`;
  const composing = (name: string) => board.evaluate((selector) => document.querySelector(selector)!.classList.contains("composing"), panel(name));

  it("+ opens a composer and closes the other empty ones; one holding text stays open", async () => {
    await seed(board, []);
    await board.click(`${panel("카테고리 2")} header button`);
    expect(await composing("카테고리 2")).toBe(true);
    expect(await board.evaluate(() => document.activeElement?.className)).toBe("board-composer");
    await board.click(`${panel("수학")} header button`);
    expect([await composing("카테고리 2"), await composing("수학")]).toEqual([false, true]);
    await board.fill(composer("수학"), "남는 글");
    await board.click(`${panel("미분류")} header button`);
    expect([await composing("수학"), await composing("미분류")]).toEqual([true, true]);
    // Closing with + keeps the text, hidden.
    await board.click(`${panel("수학")} header button`);
    expect(await composing("수학")).toBe(false);
    expect(await board.inputValue(composer("수학"))).toBe("남는 글");
    // Escape closes it as + does: the text stays until it is emptied or saved.
    await board.click(`${panel("수학")} header button`);
    await board.press(composer("수학"), "Escape");
    expect([await composing("수학"), await board.inputValue(composer("수학"))]).toEqual([false, "남는 글"]);
  });

  it("Ctrl+Enter writes a note into the panel's category, first in it", async () => {
    await seed(board, [note("old", { category: "카테고리 3", sortOrder: 1000 })]);
    await board.click(`${panel("카테고리 3")} header button`);
    await board.fill(composer("카테고리 3"), "  새 메모  ");
    await board.press(composer("카테고리 3"), "Control+Enter");
    // The panel places as many cards as reach a screen and a half: the first is the new one.
    await expect.poll(async () => (await cardsOf(board, "카테고리 3"))[0]).toMatch(/^local-/);
    const [created, old] = await storedNotes(board);
    expect(old.id).toBe("old");
    expect(created).toMatchObject({
      content: "새 메모",
      category: "카테고리 3",
      tags: "",
      pinned: false,
      archived: false,
      revision: 1,
      imageIds: [],
      imageLayouts: {},
      attachmentMeta: {},
      textStyle: { fontSize: 16, bold: false, color: "#302c20" },
    });
    expect(created.id).toMatch(/^local-[0-9a-f-]{36}$/);
    expect(created.sortOrder).toBeLessThan(0);
    expect((await cardsOf(board, "카테고리 3"))[0]).toBe(created.id);
    expect(await composing("카테고리 3")).toBe(false);
    // Without a synchronisation a note made here queues nothing.
    expect(await storedQueue(board)).toEqual([]);
  });

  it("white space alone saves nothing", async () => {
    await seed(board, []);
    await board.click(`${panel("미분류")} header button`);
    await board.fill(composer("미분류"), "   ");
    await board.press(composer("미분류"), "Control+Enter");
    expect(await composing("미분류")).toBe(true);
    expect(await storedNotes(board)).toEqual([]);
  });

  it("a file alone names the note; a second Ctrl+Enter while the first save runs makes no second note", async () => {
    await seed(board, []);
    await board.click(`${panel("미분류")} header button`);
    await board.setInputFiles(`${panel("미분류")} .board-attachment-row input`, [
      { name: "표.csv", mimeType: "text/csv", buffer: Buffer.from("a,b") },
      { name: "p.png", mimeType: "image/png", buffer: Buffer.from("png") },
    ]);
    expect(await board.evaluate((selector) => document.querySelector(selector)!.children.length, `${panel("미분류")} .board-attachment-preview`)).toBe(2);
    // Both keys arrive before the attachments are stored.
    await board.evaluate((selector) => {
      const input = document.querySelector(selector)!;
      for (let press = 0; press < 2; press += 1) {
        input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true, cancelable: true }));
      }
    }, composer("미분류"));
    await expect.poll(async () => (await storedNotes(board)).length).toBe(1);
    await board.clock.runFor(1_000);
    const notes = await storedNotes(board);
    expect(notes).toHaveLength(1);
    expect(notes[0].content).toBe("첨부 · 표.csv");
    expect(Object.values(notes[0].attachmentMeta).map((meta: any) => [meta.kind, meta.name.replace(/^plumquill-.*\./, "*.")])).toEqual([
      ["image", "*.png"],
      ["file", "표.csv"],
    ]);
  });

  const stripItems = (name: string) =>
    board.evaluate((selector) => document.querySelector(selector)!.children.length, `${panel(name)} .board-attachment-preview`);

  it("files dropped on a composer wait in its strip and keep it open; Escape keeps them", async () => {
    await seed(board, []);
    await board.click(`${panel("카테고리 2")} header button`);
    expect(await deliverFiles(board, composer("카테고리 2"), [{ name: "a.png", type: "image/png" }, { name: "b.pdf", type: "application/pdf" }])).toBe(true);
    expect(await stripItems("카테고리 2")).toBe(2);
    await board.click(`${panel("수학")} header button`);
    expect([await composing("카테고리 2"), await composing("수학")]).toEqual([true, true]);
    await board.press(composer("카테고리 2"), "Escape");
    expect([await composing("카테고리 2"), await stripItems("카테고리 2")]).toEqual([false, 2]);
    await board.press(composer("수학"), "Escape");
    expect(await storedNotes(board)).toEqual([]);
  });

  it("an attachment that cannot be stored writes nothing and keeps the composer as it was", async () => {
    await seed(board, []);
    harness.fake.handle("save_local_attachment", () => {
      throw "디스크 공간이 부족합니다.";
    });
    await board.click(`${panel("미분류")} header button`);
    await board.fill(composer("미분류"), "지켜야 할 글");
    await deliverFiles(board, composer("미분류"), [{ name: "a.png", type: "image/png" }]);
    await board.press(composer("미분류"), "Control+Enter");
    await expect.poll(() => textOf(board, "#viewerStatus")).toBe("첨부 저장 실패: 디스크 공간이 부족합니다.");
    expect([await composing("미분류"), await board.inputValue(composer("미분류")), await stripItems("미분류")]).toEqual([true, "지켜야 할 글", 1]);
    expect(await storedNotes(board)).toEqual([]);
    expect(await storedQueue(board)).toEqual([]);
  });

  it("a backup that fails keeps the composer; Ctrl+Enter again, the text corrected, updates that note, not a second one", async () => {
    await seed(board, []);
    harness.fake.handle("save_local_backup", () => {
      throw "백업 폴더에 쓸 수 없습니다.";
    });
    await board.click(`${panel("수학")} header button`);
    await board.fill(composer("수학"), "한 번만 저장할 글");
    await deliverFiles(board, composer("수학"), [{ name: "a.png", type: "image/png" }]);
    await board.press(composer("수학"), "Control+Enter");
    await expect.poll(() => textOf(board, "#viewerStatus")).toBe("메모 저장 실패: 백업 폴더에 쓸 수 없습니다.");
    // The board hides its status line: the panel says why.
    const notice = `${panel("수학")} .board-composer-notice`;
    expect([await board.isVisible(notice), await textOf(board, notice)]).toEqual([true, "메모 저장 실패: 백업 폴더에 쓸 수 없습니다."]);
    expect([await composing("수학"), await board.inputValue(composer("수학")), await stripItems("수학")]).toEqual([true, "한 번만 저장할 글", 1]);

    harness.fake.resetHandlers();
    const written = harness.fake.backups.length;
    await board.fill(composer("수학"), "한 번만 저장할 글, 고침");
    await board.press(composer("수학"), "Control+Enter");
    await expect.poll(() => composing("수학")).toBe(false);
    const notes = await storedNotes(board);
    expect(notes.map((stored) => [stored.content, stored.revision])).toEqual([["한 번만 저장할 글, 고침", 2]]);
    expect(notes[0].imageIds).toHaveLength(1);
    expect(harness.fake.backups.length).toBeGreaterThan(written);
    expect((harness.fake.backups.at(-1) as { notes: { id: string }[] }).notes.map((stored) => stored.id)).toEqual([notes[0].id]);
    expect([await board.inputValue(composer("수학")), await stripItems("수학")]).toEqual(["", 0]);
    expect(await board.isHidden(notice)).toBe(true);
  });

  it("a busy composer holds another window's notes off until it is dropped", async () => {
    await seed(board, [note("b1")]);
    await board.click(`${panel("미분류")} header button`);
    await board.fill(composer("미분류"), "쓰는 중");
    await broadcastNotes(main, [note("b1"), note("b2", { category: "수학" })]);
    expect(await cardsOf(board, "수학")).toEqual([]);
    expect(await board.inputValue(composer("미분류"))).toBe("쓰는 중");
    await board.fill(composer("미분류"), "");
    await board.press(composer("미분류"), "Escape");
    expect(await cardsOf(board, "수학")).toEqual(["b2"]);
  });
});

describe("editing a card", () => {
  it("a double-click edits the card alone in its panel; Ctrl+Enter saves, Escape cancels", async () => {
    await seed(board, [note("c1", { content: "처음" }), note("c2", { sortOrder: 1 })]);
    await board.dblclick(`${card("c1")} p`);
    expect(await classesOf(board, card("c1"))).toEqual(expect.arrayContaining(["editing", "expanded"]));
    expect(await classesOf(board, panel("미분류"))).toContain("editing-note");
    // The card fills its panel, with the format toolbar above its text box.
    const looks = await board.evaluate(
      ([panelSelector, cardSelector]) => {
        const panel = document.querySelector(panelSelector)!;
        const card = document.querySelector(cardSelector)!;
        const toolbar = document.getElementById("noteFormatToolbar")!;
        const shown = (element: Element) => element.getBoundingClientRect().height > 0;
        return {
          header: shown(panel.querySelector("header")!),
          otherCard: shown(panel.querySelector(".board-note:not(.editing)")!),
          fills: card.getBoundingClientRect().height >= panel.getBoundingClientRect().height - 4,
          toolbar: card.contains(toolbar) && shown(toolbar),
        };
      },
      [panel("미분류"), card("c1")],
    );
    expect(looks).toEqual({ header: false, otherCard: false, fills: true, toolbar: true });
    await board.keyboard.type(" 고침");
    await broadcastNotes(main, [note("c1", { content: "처음" })]);
    expect(await cardsOf(board, "미분류")).toEqual(["c1", "c2"]);
    await board.keyboard.press("Control+Enter");
    await expect.poll(() => textOf(board, `${card("c1")} p`)).toBe("처음 고침");
    expect(await classesOf(board, panel("미분류"))).not.toContain("editing-note");
    expect((await storedNotes(board)).find((item) => item.id === "c1")).toMatchObject({ content: "처음 고침", revision: 2 });

    await board.dblclick(`${card("c1")} p`);
    await board.keyboard.type("버림");
    await board.keyboard.press("Escape");
    expect(await textOf(board, `${card("c1")} p`)).toBe("처음 고침");
    expect(await classesOf(board, card("c1"))).not.toContain("editing");
    // The toolbar is back in its place, for the next edit.
    expect(await board.evaluate(() => document.getElementById("noteFormatToolbar")!.closest("#boardArea"))).toBeNull();
  });

  it("a second Ctrl+Enter while the first save runs saves once", async () => {
    await seed(board, [note("g1", { content: "하나" })]);
    await board.dblclick(`${card("g1")} p`);
    await board.setInputFiles(`${card("g1")} .inline-attachment-tools input`, [{ name: "a.txt", mimeType: "text/plain", buffer: Buffer.from("a") }]);
    await board.evaluate(() => {
      const editor = document.querySelector(".inline-note-editor")!;
      for (let press = 0; press < 2; press += 1) {
        editor.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true, cancelable: true }));
      }
    });
    await expect.poll(async () => (await storedNotes(board))[0].revision).toBe(2);
    await board.clock.runFor(1_000);
    expect((await storedNotes(board))[0]).toMatchObject({ revision: 2, imageIds: [expect.stringMatching(/./)] });
    expect(await storedQueue(board)).toHaveLength(1);
  });
});

describe("card drags", () => {
  const FOUR = () => [
    note("a", { sortOrder: 1000, revision: 3 }),
    note("b", { sortOrder: 2000 }),
    note("c", { sortOrder: 3000 }),
    note("m", { category: "수학", sortOrder: 1000 }),
    note("k", { category: "카테고리 2", sortOrder: 7 }),
  ];

  /** Drags card `id` by its handle to a point of `target` (fractions of its box). */
  async function drag(id: string, target: string, at: { x: number; y: number }): Promise<void> {
    const box = (await board.locator(target).boundingBox())!;
    await board.dragAndDrop(`${card(id)} .board-drag-handle`, target, { targetPosition: { x: box.width * at.x, y: box.height * at.y } });
    await board.clock.runFor(10);
  }

  it.each([
    ["before the card under the upper half", "c", card("a"), { x: 0.5, y: 0.2 }, ["c", "a", "b"], ["c", "a", "b"]],
    ["after the card under the lower half", "a", card("b"), { x: 0.5, y: 0.8 }, ["b", "a", "c"], ["b", "a"]],
    ["onto itself: last", "a", card("a"), { x: 0.5, y: 0.5 }, ["b", "c", "a"], ["b", "c", "a"]],
    ["on the empty area: last", "b", `${panel("미분류")} .board-notes`, { x: 0.5, y: 0.95 }, ["a", "c", "b"], ["c", "b"]],
  ])("in its panel %s, the category numbered again; only the notes whose number moved change and are queued", async (_name, dragged, target, at, order, changed) => {
    const before = FOUR();
    await seed(board, before);
    await drag(dragged, target, at);
    await expect.poll(() => cardsOf(board, "미분류")).toEqual(order);
    const stored = await storedNotes(board);
    const listed = order.map((id) => stored.find((item) => item.id === id)!);
    expect(listed.map((item) => item.sortOrder)).toEqual([1000, 2000, 3000]);
    const moved = listed.filter((item) => changed.includes(item.id));
    expect(new Set(moved.map((item) => item.updatedAt)).size).toBe(1);
    for (const item of listed) {
      const old = before.find((entry) => entry.id === item.id)!;
      expect([item.id, item.revision]).toEqual([item.id, Number(old.revision) + (changed.includes(item.id) ? 1 : 0)]);
    }
    expect((await storedQueue(board)).map((operation) => [operation.kind, operation.noteId, operation.fields])).toEqual(
      changed.map((id) => ["update", id, ["sortOrder"]]),
    );
    expect(stored.find((item) => item.id === "m")).toMatchObject({ sortOrder: 1000, revision: 1 });
    expect(harness.fake.eventsOf("notes-move-optimistic")).toEqual([]);
  });

  it("to another panel: the card takes its category, only that category is numbered again", async () => {
    await seed(board, FOUR());
    await drag("b", card("m"), { x: 0.5, y: 0.8 });
    await expect.poll(() => cardsOf(board, "수학")).toEqual(["m", "b"]);
    expect(await cardsOf(board, "미분류")).toEqual(["a", "c"]);
    const stored = await storedNotes(board);
    expect(stored.find((item) => item.id === "b")).toMatchObject({ category: "수학", sortOrder: 2000, revision: 2 });
    expect(stored.find((item) => item.id === "c")).toMatchObject({ sortOrder: 3000, revision: 1 });
    // Only the card that moved changed: the note already in place keeps its number and is not queued.
    expect((await storedQueue(board)).map((operation) => [operation.noteId, operation.fields])).toEqual([["b", ["category", "sortOrder"]]]);
    // Every other window hears of it.
    expect(harness.fake.eventsOf("notes-local-changed").at(-1)!.window).toBe("board");
  });

  it("onto a panel's header, or with a file from another program, nothing moves", async () => {
    await seed(board, FOUR());
    await drag("a", `${panel("카테고리 2")} header strong`, { x: 0.5, y: 0.5 });
    expect(await cardsOf(board, "카테고리 2")).toEqual(["k"]);
    const accepted = await board.evaluate((selector) => {
      const area = document.querySelector(selector)!;
      const data = new DataTransfer();
      data.items.add(new File(["x"], "x.txt", { type: "text/plain" }));
      const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
      area.dispatchEvent(over);
      return over.defaultPrevented;
    }, `${panel("카테고리 2")} .board-notes`);
    expect(accepted).toBe(false);
    expect(await storedQueue(board)).toEqual([]);
  });
});

describe("board keys", () => {
  const hides = () => harness.fake.callsOf("hide_window", "board").length;

  it("Escape closes a composer or a card edit first; with nothing open it dismisses the board", async () => {
    await seed(board, [note("s1")]);
    harness.fake.calls.length = 0;
    await board.click(`${panel("미분류")} header button`);
    await board.keyboard.press("Escape");
    await board.dblclick(`${card("s1")} p`);
    await board.keyboard.press("Escape");
    expect(await classesOf(board, card("s1"))).not.toContain("editing");
    expect(hides()).toBe(0);
    await board.click("#titleText");
    await board.keyboard.press("Escape");
    await expect.poll(hides).toBe(1);
  });

  it("Ctrl+Z outside a text field takes the last delete back", async () => {
    await seed(board, [note("z1"), note("z2", { sortOrder: 1 })]);
    await board.hover(card("z1"));
    await board.click(`${card("z1")} .note-delete`);
    expect(await cardsOf(board, "미분류")).toEqual(["z2"]);
    await board.click("#titleText");
    await board.keyboard.press("Control+z");
    await expect.poll(() => cardsOf(board, "미분류")).toEqual(["z1", "z2"]);
    expect((await storedNotes(board)).find((item) => item.id === "z1")).toMatchObject({ archived: false, revision: 3 });
    expect((await storedQueue(board)).map((operation) => operation.kind)).toEqual(["delete", "restore"]);
  });
});

describe("sync button", () => {
  it("in local-only mode main answers that no account is connected", async () => {
    await board.click("#boardSyncButton");
    await expect.poll(() => board.evaluate(() => document.getElementById("boardSyncButton")!.title)).toBe("먼저 Google 계정을 연결해 주세요.");
    expect(
      await board.evaluate(() => {
        const button = document.getElementById("boardSyncButton") as HTMLButtonElement;
        return [button.disabled, button.classList.contains("error"), button.textContent];
      }),
    ).toEqual([false, true, "!실패"]);
    expect(harness.fake.eventsOf("sync-board-result").map((event) => event.window)).toEqual(["main"]);
  });
});
