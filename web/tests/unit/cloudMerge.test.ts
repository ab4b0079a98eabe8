import { describe, expect, it } from "vitest";
import { mergeSnapshot, remoteAsSnapshot, type LocalSide } from "../../src/sync/cloud/merge";
import { buildSnapshot, normalizeCategories, normalizeNote, normalizeNotes } from "../../src/sync/cloud/snapshot";
import type { CategoryConfig } from "../../src/store/categories";

const OWN: CategoryConfig[] = [
  { slot: 1, name: "할 일", color: "#cfe9ff" },
  { slot: 2, name: "업무", color: "#d8f3c8" },
];
const REMOTE_CATEGORIES = [{ slot: 1, name: "모바일", color: "#ffe0b5" }];

const T0 = "2024-05-01T10:00:00.000Z";
const T1 = "2024-05-01T10:00:00.001Z";

function note(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, content: id, revision: 1, updatedAt: T0, ...fields };
}

function local(notes: unknown[], markers: Partial<Omit<LocalSide, "notes">> = {}): LocalSide {
  return { notes, queuedIds: new Set(), purgedIds: new Set(), categoriesDirty: false, categories: OWN, ...markers };
}

/** "id:content" for the notes, then "| " and the trash the same way. */
function shape(snapshot: { notes: { id: string; content: string }[]; trash: { id: string; content: string }[] }): string {
  const list = (notes: { id: string; content: string }[]) => notes.map((n) => `${n.id}:${n.content}`).join(" ");
  return `${list(snapshot.notes)} | ${list(snapshot.trash)}`.trim();
}

describe("mergeSnapshot", () => {
  const cases: { name: string; remote: unknown; side: LocalSide; notes: string }[] = [
    { name: "an empty remote keeps the local notes", remote: {}, side: local([note("a"), note("b", { archived: true })]), notes: "a:a | b:b" },
    {
      name: "remote order first, then the local-only notes in local order",
      remote: { notes: [note("r1"), note("a", { content: "remote a" })] },
      side: local([note("l2"), note("a"), note("l1")]),
      notes: "r1:r1 a:a l2:l2 l1:l1 |",
    },
    {
      name: "equal revisions and times: the local copy wins",
      remote: { notes: [note("a", { content: "remote" })] },
      side: local([note("a", { content: "local" })]),
      notes: "a:local |",
    },
    {
      name: "equal revisions, the remote one millisecond later: the remote copy wins",
      remote: { notes: [note("a", { content: "remote", updatedAt: T1 })] },
      side: local([note("a", { content: "local" })]),
      notes: "a:remote |",
    },
    {
      name: "a higher local revision wins over a later remote time",
      remote: { notes: [note("a", { content: "remote", updatedAt: T1 })] },
      side: local([note("a", { content: "local", revision: 2 })]),
      notes: "a:local |",
    },
    {
      name: "a higher remote revision wins",
      remote: { notes: [note("a", { content: "remote", revision: 3 })] },
      side: local([note("a", { content: "local", revision: 2, updatedAt: T1 })]),
      notes: "a:remote |",
    },
    {
      name: "a queued note keeps its local copy against a higher remote revision",
      remote: { notes: [note("a", { content: "remote", revision: 9 })] },
      side: local([note("a", { content: "local" })], { queuedIds: new Set(["a"]) }),
      notes: "a:local |",
    },
    {
      name: "the winner brings its trash state: a note trashed on the other device",
      remote: { trash: [note("a", { content: "remote", revision: 2, deletedAt: T1 })] },
      side: local([note("a", { content: "local" })]),
      notes: "| a:remote",
    },
    {
      name: "the same id in remote notes and trash: the local note meets the trash copy",
      remote: { notes: [note("a", { content: "old", revision: 5 })], trash: [note("a", { content: "trashed", revision: 1 })] },
      side: local([note("a", { content: "local", revision: 2 })]),
      notes: "a:local |",
    },
    {
      name: "a purged id leaves the result from either side",
      remote: { notes: [note("p1"), note("keep")], trash: [note("p2")] },
      side: local([note("p2", { archived: true }), note("p3")], { purgedIds: new Set(["p1", "p2", "p3"]) }),
      notes: "keep:keep |",
    },
    {
      name: "duplicate remote ids are renamed within their list, and the trash copy takes the id",
      remote: { notes: [note("a", { content: "1" }), note("a", { content: "2" }), note("a", { content: "3" })], trash: [note("a", { content: "t" })] },
      side: local([]),
      notes: "a-duplicate-2:2 a-duplicate-3:3 | a:t",
    },
    {
      name: "entries that are not notes, and lists that are not lists, lose nothing local",
      remote: { notes: [null, 7, "x", note("r")], trash: "not a list", categories: { slot: 1 } },
      side: local([note("a"), null]),
      notes: "r:r a:a |",
    },
  ];
  it.each(cases)("$name", ({ remote, side, notes }) => {
    expect(shape(mergeSnapshot(remote, side))).toBe(notes);
  });

  it.each([
    { syncVersion: 7, expected: 8 },
    { syncVersion: undefined, expected: 1 },
    { syncVersion: "abc", expected: 1 },
    { syncVersion: -3, expected: 1 },
    { syncVersion: "4", expected: 5 },
  ])("syncVersion $syncVersion gives $expected", ({ syncVersion, expected }) => {
    expect(mergeSnapshot({ syncVersion }, local([])).syncVersion).toBe(expected);
  });

  const categoryCases: { name: string; remote: unknown; dirty: boolean; expected: unknown[] }[] = [
    { name: "the remote list when the flag is clear", remote: REMOTE_CATEGORIES, dirty: false, expected: REMOTE_CATEGORIES },
    { name: "the window's own list while the flag is set", remote: REMOTE_CATEGORIES, dirty: true, expected: OWN },
    { name: "the window's own list for a remote list of no entries", remote: [], dirty: false, expected: OWN },
    { name: "the window's own list when the remote has none", remote: undefined, dirty: false, expected: OWN },
    {
      name: "the window's own list when a remote colour is not a hex colour",
      remote: [{ slot: 1, name: "a", color: "red;background:url(x)" }],
      dirty: false,
      expected: OWN,
    },
    { name: "the window's own list for a slot outside 1–9", remote: [{ slot: 12, name: "a", color: "#fff" }], dirty: false, expected: OWN },
    { name: "the window's own list for a repeated slot", remote: [{ slot: 2, name: "a", color: "#fff" }, { slot: 2, name: "b", color: "#000" }], dirty: false, expected: OWN },
    { name: "the window's own list for a name over 40 characters", remote: [{ slot: 1, name: "가".repeat(41), color: "#fff" }], dirty: false, expected: OWN },
  ];
  it.each(categoryCases)("categories: $name", ({ remote, dirty, expected }) => {
    expect(mergeSnapshot({ categories: remote }, local([], { categoriesDirty: dirty })).categories).toEqual(expected);
  });

  it("keeps the remote createdAt and writes a fresh updatedAt", () => {
    const merged = mergeSnapshot({ createdAt: "2020-01-01T00:00:00.000Z", updatedAt: T0 }, local([]));
    expect(merged.createdAt).toBe("2020-01-01T00:00:00.000Z");
    expect(Date.parse(merged.updatedAt)).toBeGreaterThan(Date.parse(T0));
    expect(Object.keys(merged)).toEqual(["formatVersion", "syncVersion", "createdAt", "updatedAt", "categories", "notes", "trash"]);
  });
});

describe("the remote replacing the store", () => {
  it("takes the remote notes, trash and version as they are", () => {
    const snapshot = remoteAsSnapshot({ syncVersion: 4, notes: [note("r")], trash: [note("t")], categories: REMOTE_CATEGORIES }, OWN);
    expect(shape(snapshot)).toBe("r:r | t:t");
    expect(snapshot.syncVersion).toBe(4);
    expect(snapshot.categories).toEqual(REMOTE_CATEGORIES);
  });

  it.each([
    { name: "no categories key", remote: {} },
    { name: "an empty list", remote: { categories: [] } },
    { name: "a list that may not be adopted", remote: { categories: [{ slot: 0.5, name: "x", color: "#fff" }] } },
  ])("keeps the window's categories for $name", ({ remote }) => {
    expect(remoteAsSnapshot(remote, OWN).categories).toEqual(OWN);
  });
});

describe("normalizeNote", () => {
  const cases: { name: string; input: Record<string, unknown>; check: (n: Record<string, unknown>) => void }[] = [
    { name: "revision 2.9 becomes 2", input: { revision: 2.9 }, check: (n) => expect(n.revision).toBe(2) },
    { name: "revision -1 becomes 0", input: { revision: -1 }, check: (n) => expect(n.revision).toBe(0) },
    { name: "revision 'x' becomes 0", input: { revision: "x" }, check: (n) => expect(n.revision).toBe(0) },
    { name: "sortOrder '12.5' becomes 12.5", input: { sortOrder: "12.5" }, check: (n) => expect(n.sortOrder).toBe(12.5) },
    { name: "a missing sortOrder becomes the index", input: {}, check: (n) => expect(n.sortOrder).toBe(3) },
    { name: "an empty category becomes 미분류", input: { category: "" }, check: (n) => expect(n.category).toBe("미분류") },
    {
      name: "image ids keep the first of each, texts only",
      input: { imageIds: ["x", "", 4, "y", "x"] },
      check: (n) => expect(n.imageIds).toEqual(["x", "y"]),
    },
    {
      name: "an image ref without a Drive id is dropped; an unreadable size leaves no size key",
      input: { imageRefs: [{ localId: "a", driveFileId: "" }, { localId: "b", driveFileId: "d", size: "abc", appData: 1 }, null] },
      check: (n) =>
        expect(n.imageRefs).toEqual([{ localId: "b", driveFileId: "d", mimeType: "application/octet-stream", name: "첨부 파일", kind: "image", appData: true }]),
    },
    {
      name: "attachment meta with an unreadable size gets 0, a negative size 0",
      input: { attachmentMeta: { a: { kind: "file", size: "abc" }, b: { size: -4 }, "": { size: 1 }, c: "x" } },
      check: (n) =>
        expect(n.attachmentMeta).toEqual({
          a: { kind: "file", name: "첨부 파일", mimeType: "application/octet-stream", size: 0 },
          b: { kind: "image", name: "첨부 파일", mimeType: "application/octet-stream", size: 0 },
        }),
    },
    {
      name: "an unparseable createdAt takes the note's updatedAt; fields of no use are dropped",
      input: { createdAt: "soon", updatedAt: T0, extra: "x" },
      check: (n) => {
        expect(n.createdAt).toBe(T0);
        expect(n).not.toHaveProperty("extra");
      },
    },
    { name: "deletedAt is kept only in the trash", input: { deletedAt: T0 }, check: (n) => expect(n).not.toHaveProperty("deletedAt") },
    {
      name: "the text style is normalised",
      input: { textStyle: { fontSize: 99, bold: 1, color: 5 } },
      check: (n) => expect(n.textStyle).toEqual({ fontSize: 40, bold: true, color: "#302c20" }),
    },
  ];
  it.each(cases)("$name", ({ input, check }) => {
    check(normalizeNote({ id: "n", ...input }, false, 3) as Record<string, unknown>);
  });

  it("gives a note without an id a new recovered id each time", () => {
    const first = normalizeNote({ content: "x" }, false, 2).id;
    const second = normalizeNote({ content: "x" }, false, 2).id;
    expect(first).toMatch(/^local-recovered-2-[0-9a-f-]{36}$/);
    expect(second).not.toBe(first);
  });

  it("makes ids unique in each list separately", () => {
    expect(normalizeNotes([note("a"), note("a")], false).map((n) => n.id)).toEqual(["a", "a-duplicate-2"]);
    const snapshot = buildSnapshot(T0, [note("a"), note("a", { archived: true })], OWN);
    expect([snapshot.notes[0].id, snapshot.trash[0].id]).toEqual(["a", "a"]);
  });
});

describe("normalizeCategories", () => {
  it("keeps nine and fills each entry by its position", () => {
    const list = Array.from({ length: 12 }, (_, i) => ({ slot: i + 1, name: `c${i + 1}`, color: "#000000" }));
    list[3] = {} as never;
    list[5] = { slot: 0, id: 7, name: "seven", color: "#123456" } as never;
    const normalized = normalizeCategories(list);
    expect(normalized).toHaveLength(9);
    expect(normalized[3]).toEqual({ slot: 4, name: "카테고리 4", color: "#fff4a8" });
    expect(normalized[5].slot).toBe(7);
  });
});
