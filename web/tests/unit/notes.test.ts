import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { note as wholeNote } from "../noteFixture";
import { backupPayloads, emitEvent, invokeCommand, resetBridge } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));

const { DEFAULT_CATEGORIES } = await import("../../src/store/categories");
const notes = await import("../../src/store/notes");
const { adoptNotes, broadcastLocalNotes, compareNoteOrder, patchNote, readNotes, replaceListedNotes, storeRevision, writeNotes } =
  notes;
const { scheduleLocalBackup, writePendingBackup } = await import("../../src/store/backup");
const { notesText } = await import("../../src/store/noteRecord");
const { restoreFromLocalBackup } = await import("../../src/store/restore");
const { STORE_KEY, REVISION_KEY, LEGACY_CACHE_KEY } = notes;

let storage: MemoryStorage;

function note(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, content: id, category: "미분류", archived: false, sortOrder: 0, updatedAt: "2026-01-01T00:00:00.000Z", ...fields };
}

function storedIds(): string[] {
  return (JSON.parse(storage.getItem(STORE_KEY) ?? "[]") as { id: string }[]).map((item) => item.id);
}

beforeEach(() => {
  vi.useFakeTimers();
  storage = installStorage();
  resetBridge();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("readNotes", () => {
  it.each([
    { name: "fresh profile", store: null, cache: null, result: [], after: "[]" },
    { name: "store not JSON, cache present", store: "{oops", cache: "[{\"id\":\"c\"}]", result: [], after: "{oops" },
    { name: "store holds an object", store: "{}", cache: "[{\"id\":\"c\"}]", result: [{ id: "c" }], after: "[{\"id\":\"c\"}]" },
    { name: "store holds null, no cache", store: "null", cache: null, result: [], after: "[]" },
    { name: "store missing, cache not JSON", store: null, cache: "{oops", result: [], after: null },
    { name: "store missing, cache not an array", store: null, cache: "{\"a\":1}", result: [], after: null },
  ])("$name", ({ store, cache, result, after }) => {
    if (store !== null) storage.setItem(STORE_KEY, store);
    if (cache !== null) storage.setItem(LEGACY_CACHE_KEY, cache);
    expect(readNotes()).toEqual(result);
    expect(storage.getItem(STORE_KEY)).toBe(after);
    expect(storage.getItem(REVISION_KEY)).toBeNull();
  });

  it.each([
    [{}, { fontSize: 16, bold: false, color: "#302c20" }],
    [{ fontSize: "20", bold: 1, color: "#c62828" }, { fontSize: 20, bold: true, color: "#c62828" }],
    [{ fontSize: 0 }, { fontSize: 16, bold: false, color: "#302c20" }],
    [{ fontSize: 100 }, { fontSize: 40, bold: false, color: "#302c20" }],
    [{ fontSize: 5 }, { fontSize: 12, bold: false, color: "#302c20" }],
    [{ fontSize: "big", color: 7 }, { fontSize: 16, bold: false, color: "#302c20" }],
  ])("fills defaults and normalises text style %j", (textStyle, expected) => {
    storage.setItem(STORE_KEY, JSON.stringify([{ id: "a", textStyle, imageIds: "x", attachmentMeta: null, extra: 5 }]));
    expect(readNotes()).toEqual([
      { id: "a", extra: 5, tags: "", pinned: false, archived: false, imageIds: [], imageRefs: [], imageLayouts: {}, attachmentMeta: {}, textStyle: expected },
    ]);
  });
  it.each([
    { name: "archived as a text", fields: { archived: "true" }, read: { archived: false } },
    { name: "pinned as a number", fields: { pinned: 1 }, read: { pinned: false } },
    { name: "content as a number", fields: { content: 42 }, read: { content: "" } },
    { name: "category as null", fields: { category: null }, read: { category: "미분류" } },
    { name: "tags as a list", fields: { tags: ["a"] }, read: { tags: "" } },
    { name: "updatedAt as a number", fields: { updatedAt: 5 }, read: { updatedAt: "" } },
    { name: "revision as a text", fields: { revision: "3" }, read: { revision: 0 } },
    { name: "sortOrder as an object", fields: { sortOrder: {} }, read: { sortOrder: 0 } },
    { name: "times that are no texts are dropped", fields: { createdAt: 1, deletedAt: null }, read: {} },
    { name: "attachment ids that are no texts", fields: { imageIds: [null, "image-a", 3, ""] }, read: { imageIds: ["image-a"] } },
    { name: "references that are no objects", fields: { imageRefs: [null, "x", { localId: "image-a" }] }, read: { imageRefs: [{ localId: "image-a" }] } },
    { name: "a text colour that is no hex colour", fields: { textStyle: { color: "url(http://127.0.0.1:9/x)" } }, read: { textStyle: { fontSize: 16, bold: false, color: "#302c20" } } },
  ])("a field of the wrong type takes its default: $name", ({ fields, read }) => {
    storage.setItem(STORE_KEY, JSON.stringify([{ id: "a", ...fields }]));
    expect(readNotes()).toEqual([
      { id: "a", tags: "", pinned: false, archived: false, imageIds: [], imageRefs: [], imageLayouts: {}, attachmentMeta: {}, textStyle: { fontSize: 16, bold: false, color: "#302c20" }, ...read },
    ]);
  });

  it("entries that are no objects are no notes", () => {
    storage.setItem(STORE_KEY, JSON.stringify([null, 7, "x", note("a")]));
    expect(readNotes().map((item) => item.id)).toEqual(["a"]);
  });
});

describe("writeNotes", () => {
  it.each([
    [null, "1"],
    ["abc", "1"],
    ["7", "8"],
  ])("revision %s becomes %s", (before, after) => {
    if (before !== null) storage.setItem(REVISION_KEY, before);
    writeNotes([note("a")]);
    expect(storage.getItem(REVISION_KEY)).toBe(after);
    expect(storeRevision()).toBe(Number(after));
  });

  it("writes one backup 250 ms after the last of several writes, carrying the last store", async () => {
    writeNotes([note("a")]);
    await vi.advanceTimersByTimeAsync(100);
    writeNotes([note("b")]);
    await vi.advanceTimersByTimeAsync(100);
    writeNotes([note("c")]);
    await vi.advanceTimersByTimeAsync(249);
    expect(backupPayloads()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const [payload] = backupPayloads() as Record<string, unknown>[];
    expect(backupPayloads()).toHaveLength(1);
    expect(Object.keys(payload)).toEqual(["schemaVersion", "savedAt", "notes", "categories", "pageState"]);
    expect(payload).toMatchObject({ schemaVersion: 1, notes: [note("c")], categories: DEFAULT_CATEGORIES });
  });

  it("a full storage raises to the caller and leaves store, revision and backup as they were", async () => {
    writeNotes([note("a")]);
    await vi.advanceTimersByTimeAsync(300);
    invokeCommand.mockClear();
    storage.quota = storage.getItem(STORE_KEY)!.length + 200;
    expect(() => writeNotes([note("a"), note("b".repeat(300))])).toThrow("메모 저장 공간(5MB)이 가득 찼습니다");
    expect(storedIds()).toEqual(["a"]);
    expect(storage.getItem(REVISION_KEY)).toBe("1");
    await vi.advanceTimersByTimeAsync(300);
    expect(backupPayloads()).toEqual([]);
  });

  it("when only the revision no longer fits, the notes are put back and the write fails", () => {
    storage.setItem(REVISION_KEY, "9");
    storage.setItem(STORE_KEY, notesText([note("a")]));
    const next = notesText([note("b")]);
    let used = 0;
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index)!;
      used += key.length + (key === STORE_KEY ? next : storage.getItem(key)!).length;
    }
    storage.quota = used; // "10" is one character longer than "9"
    expect(() => writeNotes([note("b")])).toThrow("메모 저장 공간(5MB)이 가득 찼습니다");
    expect(storedIds()).toEqual(["a"]);
    expect(storage.getItem(REVISION_KEY)).toBe("9");
  });
});

describe("the stored form", () => {
  const stored = (): Record<string, unknown>[] => JSON.parse(storage.getItem(STORE_KEY)!);

  it("leaves out every field at its default and reads the note back whole", async () => {
    writeNotes([wholeNote("a")]);
    expect(stored()).toEqual([{ id: "a", content: "a", category: "미분류", updatedAt: "2026-01-01T00:00:00.000Z", revision: 1, sortOrder: 0 }]);
    expect(readNotes()).toEqual([wholeNote("a")]);
    // What leaves the page carries every field.
    scheduleLocalBackup();
    await writePendingBackup();
    expect(backupPayloads()[0].notes).toEqual([wholeNote("a")]);
  });

  it.each([
    { name: "tags", fields: { tags: "일, 집" } },
    { name: "pinned", fields: { pinned: true } },
    { name: "in the trash", fields: { archived: true, deletedAt: "2026-01-02T00:00:00.000Z" } },
    {
      name: "attachments",
      fields: {
        imageIds: ["image-1"],
        imageRefs: [{ localId: "image-1", driveFileId: "d1", mimeType: "image/png", name: "a.png", kind: "image", size: 3 }],
        imageLayouts: { "image-1": { width: 120, height: 80 } },
        attachmentMeta: { "image-1": { kind: "image", name: "a.png", mimeType: "image/png", size: 3 } },
      },
    },
    { name: "a text style", fields: { textStyle: { fontSize: 16, bold: true, color: "#302c20" } } },
    { name: "empty values of no default", fields: { createdAt: "2026-01-01T00:00:00.000Z", content: "", sortOrder: 0, extra: { kept: [] } } },
  ])("keeps what a note holds off its defaults: $name", ({ fields }) => {
    writeNotes([wholeNote("a", fields)]);
    expect(stored()[0]).toMatchObject(fields);
    expect(readNotes()).toEqual([wholeNote("a", fields)]);
  });

  it("reads a store of an earlier version, every field written out, as it reads its own", () => {
    const notes = [wholeNote("a"), wholeNote("b", { pinned: true, tags: "x" })];
    storage.setItem(STORE_KEY, JSON.stringify(notes));
    const earlier = readNotes();
    writeNotes(earlier);
    expect(readNotes()).toEqual(earlier);
    expect(earlier).toEqual(notes);
  });

  it("a note written by an earlier version without its flags reads as not pinned, not in the trash, untagged", () => {
    storage.setItem(STORE_KEY, JSON.stringify([{ id: "a", content: "a" }]));
    expect(readNotes()[0]).toMatchObject({ tags: "", pinned: false, archived: false });
  });

  it("a backup taken in at start-up is stored in the short form", async () => {
    invokeCommand.mockImplementation(async (name: string) => (name === "load_local_backup" ? { notes: [wholeNote("a")] } : null));
    await restoreFromLocalBackup();
    expect(stored()).toEqual([{ id: "a", content: "a", category: "미분류", updatedAt: "2026-01-01T00:00:00.000Z", revision: 1, sortOrder: 0 }]);
    expect(readNotes()).toEqual([wholeNote("a")]);
  });
});

describe("writePendingBackup", () => {
  it("writes the pending backup at once; its timer then writes nothing more", async () => {
    writeNotes([note("a")]);
    await writePendingBackup();
    expect(backupPayloads()).toMatchObject([{ notes: [note("a")] }]);
    await vi.advanceTimersByTimeAsync(300);
    await writePendingBackup();
    expect(backupPayloads()).toHaveLength(1);
  });
});

/** A JSON value with the members of every object in sorted order, as the native side may send it. */
function sortedMembers(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedMembers);
  if (value === null || typeof value !== "object") return value;
  const entries = Object.entries(value).sort(([a], [b]) => (a < b ? -1 : 1));
  return Object.fromEntries(entries.map(([key, item]) => [key, sortedMembers(item)]));
}

describe("notes another window sent", () => {
  it.each([
    { name: "sent at this store's revision", keepRevision: true },
    { name: "sent without a revision, members in another order", keepRevision: false },
  ])("$name: every receiving window leaves the store and the backups alone", async ({ keepRevision }) => {
    writeNotes([note("a", { textStyle: { fontSize: 20 } }), note("b", { archived: true })]);
    await broadcastLocalNotes();
    const [[, payload]] = emitEvent.mock.calls as [string, { notes: never[]; revision: number }][];
    const sent = sortedMembers(JSON.parse(JSON.stringify(payload))) as typeof payload;
    for (let window = 0; window < 5; window += 1) adoptNotes(sent.notes, keepRevision ? sent.revision : undefined);
    await vi.advanceTimersByTimeAsync(300);
    expect(storeRevision()).toBe(1);
    expect(backupPayloads()).toHaveLength(1);
  });

  it("notes sent at an older revision, or at none, never replace the store; notes ahead of it do, once", () => {
    writeNotes([note("a")]);
    writeNotes([note("q"), note("a")]);
    for (const revision of [1, 2, undefined, "3", Number.NaN]) adoptNotes([note("a")] as never[], revision);
    expect(readNotes().map((kept) => kept.id)).toEqual(["q", "a"]);
    expect(storeRevision()).toBe(2);
    adoptNotes([note("a", { content: "ahead" })] as never[], 7);
    adoptNotes([note("a", { content: "ahead" })] as never[], 8);
    expect(readNotes().map((kept) => kept.content)).toEqual(["ahead"]);
    expect(storeRevision()).toBe(3);
  });
});

describe("patchNote", () => {
  it("merges the fields into the stored note", () => {
    writeNotes([note("a"), note("b")]);
    patchNote("b", { content: "new", pinned: true });
    expect(readNotes()[1]).toMatchObject({ id: "b", content: "new", pinned: true, category: "미분류" });
    expect(storeRevision()).toBe(2);
  });

  it("an id that is not stored writes nothing", () => {
    writeNotes([note("a")]);
    patchNote("zzz", { content: "new" });
    expect(storeRevision()).toBe(1);
  });
});

describe("compareNoteOrder", () => {
  it("orders by sortOrder, then by createdAt or updatedAt text", () => {
    const list = [
      note("reordered", { sortOrder: 1000 }),
      note("later", { sortOrder: -5, updatedAt: "2026-02-01T00:00:00.000Z" }),
      note("created", { sortOrder: -5, createdAt: "2025-12-01T00:00:00.000Z", updatedAt: "2026-03-01T00:00:00.000Z" }),
      note("earlier", { sortOrder: -5, updatedAt: "2026-01-15T00:00:00.000Z" }),
      note("newest", { sortOrder: -Date.parse("2026-06-01") }),
    ] as never[];
    expect([...list].sort(compareNoteOrder).map((item: { id: string }) => item.id)).toEqual([
      "newest",
      "created",
      "earlier",
      "later",
      "reordered",
    ]);
  });
});

describe("replaceListedNotes", () => {
  const store = () => [
    note("a", { category: "수학" }),
    note("b", { category: "수학" }),
    note("c", { category: "업무포털" }),
    note("t", { category: "수학", archived: true }),
  ];

  it.each([
    { name: "a list of one category keeps the other categories and the trash", category: "수학", expected: ["a", "t", "c"] },
    { name: "a list of every category keeps only the trash", category: "", expected: ["a", "t"] },
  ])("$name", ({ category, expected }) => {
    writeNotes(store());
    replaceListedNotes([note("a", { category: "수학", content: "edited" })] as never[], category);
    expect(storedIds()).toEqual(expected);
    expect(readNotes()[0].content).toBe("edited");
  });
});

describe("restoreFromLocalBackup", () => {
  const backup = (fields: Record<string, unknown> = {}) => ({
    schemaVersion: 1,
    savedAt: "2026-01-01T00:00:00.000Z",
    notes: [note("r1"), note("r2")],
    categories: [{ slot: 1, name: "복구됨", color: "#ffffff" }],
    ...fields,
  });

  function answer(reply: unknown, fails = false): void {
    invokeCommand.mockImplementation(async (name: string) => {
      if (name !== "load_local_backup") return null;
      if (fails) throw "사용자 데이터 폴더를 찾을 수 없습니다.";
      return reply;
    });
  }

  it("a store holding only trashed notes, which the backup holds too, is kept and backed up afresh", async () => {
    writeNotes([note("t", { archived: true, revision: 2 })]);
    await vi.advanceTimersByTimeAsync(300);
    invokeCommand.mockClear();
    answer(backup({ notes: [note("t", { archived: false, revision: 1 })] }));
    expect(await restoreFromLocalBackup()).toEqual({ restored: false, categories: null, unfitted: null });
    expect(invokeCommand.mock.calls.map(([name]) => name)).toEqual(["load_local_backup"]);
    expect(storeRevision()).toBe(1);
    await vi.advanceTimersByTimeAsync(250);
    expect(backupPayloads()).toMatchObject([{ notes: [{ id: "t", archived: true }] }]);
  });

  it("a store behind its backup takes in what it lacks and what advanced, and drops nothing", async () => {
    storage.setItem("plumquill-categories", "[]");
    const kept = note("kept", { revision: 3, content: "store is later" });
    writeNotes([note("r1", { revision: 1, content: "old" }), kept, note("local", { revision: 1 })]);
    answer(
      backup({
        notes: [
          note("new", { revision: 1 }),
          note("r1", { revision: 2, content: "saved just before the crash" }),
          note("kept", { revision: 2, content: "backup is older" }),
        ],
      }),
    );
    expect(await restoreFromLocalBackup()).toMatchObject({ restored: true, unfitted: null });
    expect(readNotes().map((item) => [item.id, item.content])).toEqual([
      ["new", "new"],
      ["r1", "saved just before the crash"],
      ["kept", "store is later"],
      ["local", "local"],
    ]);
    expect(storeRevision()).toBe(2);
    expect(emitEvent.mock.calls.map(([event, payload]) => [event, (payload as { revision: number }).revision])).toEqual([
      ["notes-local-changed", 2],
    ]);
  });

  it.each([
    { name: "restored into an empty store", store: [] },
    { name: "merged into a store", store: [note("local")] },
  ])("a backup that does not fit, $name, is set aside and the store stays as it was", async ({ store }) => {
    if (store.length > 0) writeNotes(store);
    const revision = storeRevision();
    const big = backup({ notes: Array.from({ length: 50 }, (_, i) => note(`r${i}`, { content: "메모".repeat(100) })) });
    invokeCommand.mockImplementation(async (name: string) => {
      if (name === "load_local_backup") return big;
      if (name === "set_aside_local_backup") return "/home/u/.tovan-ril/recovery/unrestored-backup-x.json";
      return null;
    });
    storage.quota = 5_000;
    expect(await restoreFromLocalBackup()).toEqual({
      restored: false,
      categories: null,
      unfitted: { count: 50, path: "/home/u/.tovan-ril/recovery/unrestored-backup-x.json" },
    });
    expect(invokeCommand.mock.calls.filter(([name]) => name === "set_aside_local_backup")).toEqual([
      ["set_aside_local_backup", { payload: big }],
    ]);
    expect(storedIds()).toEqual(store.map((item) => item.id));
    expect(storeRevision()).toBe(revision);
    expect(emitEvent).not.toHaveBeenCalled();
  });

  it.each([
    { name: "no backup", reply: null },
    { name: "a backup without notes", reply: backup({ notes: [] }) },
    { name: "a backup whose notes are no list", reply: backup({ notes: {} }) },
    { name: "a failing load", reply: backup(), fails: true },
  ])("$name changes nothing", async ({ reply, fails }) => {
    answer(reply, fails);
    expect(await restoreFromLocalBackup()).toEqual({ restored: false, categories: null, unfitted: null });
    expect(storage.getItem(REVISION_KEY)).toBeNull();
    expect(storedIds()).toEqual([]);
    expect(emitEvent).not.toHaveBeenCalled();
  });

  it("an empty store adopts the backup's notes but keeps an existing category list", async () => {
    storage.setItem("plumquill-categories", "[]");
    answer(backup());
    expect(await restoreFromLocalBackup()).toEqual({ restored: true, categories: null, unfitted: null });
    expect(storedIds()).toEqual(["r1", "r2"]);
    expect(storeRevision()).toBe(1);
    expect(storage.getItem("plumquill-categories")).toBe("[]");
    expect(invokeCommand.mock.calls.map(([name]) => name)).not.toContain("set_category_state");
    expect(emitEvent.mock.calls).toEqual([["notes-local-changed", { notes: backup().notes, revision: 1 }]]);
    await vi.advanceTimersByTimeAsync(250);
    expect(backupPayloads()).toMatchObject([{ notes: backup().notes }]);
  });

  it("entries of the backup's category list that are no categories are left out", async () => {
    answer(backup({ categories: [null, { slot: 2, name: "둘", color: "url(http://127.0.0.1:9/x)" }, 7] }));
    const { categories } = await restoreFromLocalBackup();
    expect(JSON.parse(storage.getItem("plumquill-categories") ?? "null")).toEqual([{ slot: 2, name: "둘", color: "#d8f3c8" }]);
    expect(categories?.map((entry) => entry.name)).toEqual(DEFAULT_CATEGORIES.map((entry) => (entry.slot === 2 ? "둘" : entry.name)));
    expect(invokeCommand.mock.calls.find(([name]) => name === "set_category_state")?.[1]).toEqual({ categories });
  });

  it("without a category list the backup's categories are taken everywhere", async () => {
    answer(backup());
    const { restored, categories } = await restoreFromLocalBackup();
    expect(restored).toBe(true);
    expect(categories).toHaveLength(9);
    expect(categories?.[0]).toEqual({ slot: 1, name: "복구됨", color: "#ffffff" });
    expect(JSON.parse(storage.getItem("plumquill-categories") ?? "null")).toEqual(backup().categories);
    const setState = invokeCommand.mock.calls.find(([name]) => name === "set_category_state");
    expect(setState?.[1]).toEqual({ categories });
    expect(emitEvent.mock.calls.map(([event]) => event)).toEqual(["categories-changed", "notes-local-changed"]);
    await vi.advanceTimersByTimeAsync(250);
    expect(backupPayloads()).toMatchObject([{ notes: backup().notes, categories }]);
  });
});
