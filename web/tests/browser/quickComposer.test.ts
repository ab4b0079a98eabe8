// The quick area's save, end to end in the page: what is stored, queued, broadcast and
// when the window goes away; failures keep what the user typed.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { failWrites, restoreWrites } from "./support/fullStorage";
import { deliverFiles, resetPage, storedNotes, storedQueue, textOf, valueOf, type FileSpec } from "./quickSupport";

let harness: Harness;
let main: Page;
let banner: Page;

// The attachment command of the fake, controllable: it can fail, or hold until released.
let attachmentFailure: string | null = null;
let held: Promise<void> | null = null;

const UUID = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
const RECORD_FIELDS = [
  "archived", "attachmentMeta", "category", "content", "id", "imageIds", "imageLayouts",
  "imageRefs", "pinned", "revision", "sortOrder", "tags", "textStyle", "updatedAt",
];
const SAVED = "저장됨 · Google 동기화 대기";

beforeAll(async () => {
  harness = await openHarness();
  harness.fake.handle("save_local_attachment", async (args) => {
    if (held) await held;
    if (attachmentFailure) throw attachmentFailure;
    harness.fake.attachments.set(String(args.id), { mimeType: String(args.mimeType), dataBase64: String(args.dataBase64) });
    return null;
  });
  main = await harness.fake.open(harness.server.origin, "main");
  banner = await harness.fake.open(harness.server.origin, "banner-1");
  // Page time moves only when a case moves it.
  for (const page of [main, banner]) {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
  }
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  attachmentFailure = null;
  held = null;
  for (const page of [main, banner]) {
    await page.clock.runFor(1_000); // hides and backups a previous case left pending
    await resetPage(page);
  }
  harness.fake.calls.length = 0;
  harness.fake.emitted.length = 0;
});

const hides = (window: string) => harness.fake.callsOf("hide_window", window).length;

async function type(page: Page, text: string): Promise<void> {
  await page.fill("#noteInput", text);
  await page.focus("#noteInput");
}

async function pressSave(page: Page): Promise<void> {
  await page.keyboard.press("Control+Enter");
}

async function settled(page: Page, status: string): Promise<void> {
  await expect.poll(() => textOf(page, "statusText"), { timeout: 20_000 }).toBe(status);
}

interface SaveRow {
  name: string;
  window: "main" | "banner-1";
  text: string;
  drop?: FileSpec[];
  paste?: FileSpec[];
  content: string;
  kinds: { kind: "image" | "file"; name: RegExp | string; mimeType: string }[];
  textStyle: { fontSize: number; bold: boolean; color: string };
}

const PLAIN = { fontSize: 16, bold: false, color: "#302c20" };
const JPEG_NAME = /^plumquill-image-[0-9a-f-]{36}\.jpg$/;

const SAVES: SaveRow[] = [
  { name: "text only, trimmed", window: "main", text: "  장보기 목록\nmilk and eggs \n", content: "장보기 목록\nmilk and eggs", kinds: [], textStyle: PLAIN },
  {
    name: "one picture, no text",
    window: "main",
    text: "",
    drop: [{ name: "cat.jpeg", type: "image/jpeg" }],
    content: "사진 메모",
    kinds: [{ kind: "image", name: JPEG_NAME, mimeType: "image/jpeg" }],
    textStyle: PLAIN,
  },
  {
    name: "a picture and a file, no text: the content names the file",
    window: "main",
    text: "   ",
    drop: [{ name: "plan.pdf", type: "application/pdf" }, { name: "cat.jpeg", type: "image/jpeg" }],
    content: "첨부 · plan.pdf",
    kinds: [
      { kind: "image", name: JPEG_NAME, mimeType: "image/jpeg" },
      { kind: "file", name: "plan.pdf", mimeType: "application/pdf" },
    ],
    textStyle: PLAIN,
  },
  {
    name: "a pasted PNG is named .jpg and keeps its real type",
    window: "main",
    text: "스크린샷",
    paste: [{ name: "image.png", type: "image/png" }],
    content: "스크린샷",
    kinds: [{ kind: "image", name: JPEG_NAME, mimeType: "image/png" }],
    textStyle: PLAIN,
  },
  {
    name: "a file without a type or name",
    window: "main",
    text: "",
    drop: [{ name: "", type: "" }],
    content: "첨부 · 첨부 파일",
    kinds: [{ kind: "file", name: "첨부 파일", mimeType: "application/octet-stream" }],
    textStyle: PLAIN,
  },
  { name: "a banner keeps its 32 px bold style", window: "banner-1", text: "회의 10분 전", content: "회의 10분 전", kinds: [], textStyle: { fontSize: 32, bold: true, color: "#302c20" } },
];

describe("saveQuickMemo", () => {
  it.each(SAVES)("$name", async (row) => {
    const page = row.window === "main" ? main : banner;
    await type(page, row.text);
    if (row.drop) await deliverFiles(page, ".content-area", row.drop);
    if (row.paste) expect(await deliverFiles(page, "#noteInput", row.paste, "paste")).toBe(true);
    await pressSave(page);
    await settled(page, SAVED);
    // Said saved only once the backup holding the note is written, before its timer ran.
    expect((harness.fake.backups.at(-1) as { notes: { content: string }[] }).notes[0].content).toBe(row.content);

    // Without a synchronisation nothing is queued: one set up later finds the note by its id.
    const [note, ...others] = await storedNotes(page);
    expect(others).toEqual([]);
    expect(await storedQueue(page)).toEqual([]);
    expect(Object.keys(note).sort()).toEqual(RECORD_FIELDS);
    expect(note.id).toMatch(new RegExp(`^local-${UUID}$`));
    expect(note).toMatchObject({ category: "미분류", content: row.content, tags: "", pinned: false, archived: false, revision: 1 });
    expect(note.sortOrder).toBe(-Date.parse(note.updatedAt));
    expect(note.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(note.imageLayouts).toEqual({});
    expect(note.textStyle).toEqual(row.textStyle);

    // Pictures first, then files; every id names stored bytes of the item's type.
    expect(note.imageIds.map((id: string) => note.attachmentMeta[id].kind)).toEqual(row.kinds.map((kind) => kind.kind));
    row.kinds.forEach((expected, index) => {
      const id = note.imageIds[index];
      expect(id).toMatch(new RegExp(`^${expected.kind}-${UUID}$`));
      const meta = note.attachmentMeta[id];
      expect(meta).toMatchObject({ kind: expected.kind, mimeType: expected.mimeType, size: 16 });
      if (typeof expected.name === "string") expect(meta.name).toBe(expected.name);
      else expect(meta.name).toMatch(expected.name);
      if (expected.kind === "image") expect(meta.name).toBe(`plumquill-${id}.jpg`);
      expect(harness.fake.attachments.get(id)?.mimeType).toBe(expected.mimeType);
    });
    expect(Object.keys(note.attachmentMeta).sort()).toEqual([...note.imageIds].sort());

    expect(harness.fake.eventsOf("sync-schedule")).toHaveLength(0);
    const broadcast = harness.fake.eventsOf("notes-local-changed");
    expect(broadcast).toHaveLength(1);
    const revision = Number(await page.evaluate(() => localStorage.getItem("plumquill-notes-store-revision-v1")));
    expect(broadcast[0].payload).toEqual({ notes: [expect.objectContaining(note)], revision });

    // The area is empty again; the window hides 80 ms later, not before.
    expect(await valueOf(page, "noteInput")).toBe("");
    expect(await page.evaluate(() => document.getElementById("quickImagePreview")!.classList.contains("show"))).toBe(false);
    expect(hides(row.window)).toBe(0);
    await page.clock.runFor(79);
    expect(hides(row.window)).toBe(0);
    await page.clock.runFor(1);
    await expect.poll(() => hides(row.window)).toBe(1);
    expect(harness.fake.eventsOf("sync-request").length).toBeGreaterThan(0);
  });

  it("white space only and nothing attached stores nothing and keeps the window", async () => {
    await type(main, " \n\t  ");
    await pressSave(main);
    await settled(main, "메모 내용이나 첨부 파일을 입력하세요.");
    await main.clock.runFor(500);
    expect(await storedNotes(main)).toEqual([]);
    expect(await storedQueue(main)).toEqual([]);
    expect(hides("main")).toBe(0);
    expect(await main.evaluate(() => document.activeElement?.id)).toBe("noteInput");
  });

  it("a second Ctrl+Enter or click while a save runs makes no second note", async () => {
    let release!: () => void;
    held = new Promise((resolve) => (release = resolve));
    await type(main, "한 번만");
    await deliverFiles(main, ".content-area", [{ name: "a.png", type: "image/png" }]);
    await pressSave(main);
    await settled(main, "첨부 파일을 저장하는 중…");
    expect(await main.evaluate(() => (document.getElementById("saveButton") as HTMLButtonElement).disabled)).toBe(true);
    await pressSave(main);
    await main.evaluate(() => document.getElementById("saveButton")!.click());
    release();
    await settled(main, SAVED);
    await main.clock.runFor(200);
    await expect.poll(() => hides("main")).toBe(1);
    expect(await storedNotes(main)).toHaveLength(1);
    expect(harness.fake.callsOf("save_local_attachment")).toHaveLength(1);
    // The guard is released: the next text saves again.
    await type(main, "두 번째");
    await pressSave(main);
    await settled(main, SAVED);
    expect((await storedNotes(main)).map((note) => note.content)).toEqual(["두 번째", "한 번만"]);
  });
});

describe("a failed save keeps the text, the attachments and the window", () => {
  afterEach(() =>
    main.evaluate(() => {
      localStorage.removeItem("plumquill-web-app-url");
      localStorage.removeItem("plumquill-api-token");
    }),
  );

  const FAILURES = [
    {
      name: "an attachment cannot be stored",
      arrange: async () => {
        attachmentFailure = "디스크 공간이 부족합니다.";
      },
      status: "첨부 저장 실패: 디스크 공간이 부족합니다.",
    },
    {
      name: "the note store is full",
      arrange: () => failWrites(main, "plumquill-notes-store-v1"),
      status: "메모 저장 실패: 메모 저장 공간(5MB)이 가득 찼습니다. 휴지통을 비우거나 메모를 줄여 주세요.",
    },
    {
      name: "with the script service set up, the queue is full (the store is put back)",
      arrange: async () => {
        await main.evaluate(() => {
          localStorage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/deployment/exec");
          localStorage.setItem("plumquill-api-token", "token-0123456789abcdef0123456789abcdef");
        });
        await failWrites(main, "plumquill-sync-queue-v1");
      },
      status: "메모 저장 실패: 메모 저장 공간(5MB)이 가득 찼습니다. 휴지통을 비우거나 메모를 줄여 주세요.",
    },
  ];

  it.each(FAILURES)("$name", async ({ arrange, status }) => {
    await type(main, "잃어버리면 안 되는 메모");
    await deliverFiles(main, ".content-area", [{ name: "photo.jpg", type: "image/jpeg" }]);
    await arrange();
    await pressSave(main);
    await settled(main, status);
    // Quick mode hides its line, but not while it says why a save failed.
    expect(await main.evaluate(() => getComputedStyle(document.getElementById("statusText")!).display)).not.toBe("none");
    await main.clock.runFor(500);
    expect(hides("main")).toBe(0);
    expect(await storedNotes(main)).toEqual([]);
    expect(await storedQueue(main)).toEqual([]);
    expect(await valueOf(main, "noteInput")).toBe("잃어버리면 안 되는 메모");
    expect(await main.evaluate(() => document.querySelectorAll("#quickImagePreview .quick-image-item").length)).toBe(1);
    expect(await main.evaluate(() => (document.getElementById("saveButton") as HTMLButtonElement).disabled)).toBe(false);

    // Saving again works and reuses the ids the first attempt tried.
    attachmentFailure = null;
    await restoreWrites(main);
    const tried = harness.fake.callsOf("save_local_attachment").map((call) => call.args.id);
    await pressSave(main);
    await settled(main, SAVED);
    expect(await main.evaluate(() => getComputedStyle(document.getElementById("statusText")!).display)).toBe("none");
    const [note] = await storedNotes(main);
    expect(note.imageIds).toEqual([tried[0]]);
    expect(harness.fake.attachments.has(String(tried[0]))).toBe(true);
    await main.clock.runFor(80);
    await expect.poll(() => hides("main")).toBe(1);
  });
});
