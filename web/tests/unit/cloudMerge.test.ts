import { describe, expect, it } from "vitest";
import { fingerprint, mergeSnapshot, type LocalSide, type MergeBase } from "../../src/sync/cloud/merge";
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
  return { notes, queuedIds: new Set(), purgedIds: new Set(), categoriesDirty: false, categories: OWN, base: null, ...markers };
}

/** The base of a computer that last took `notes` and `trash` (and `categories`) from Drive. */
function baseOf(notes: Record<string, unknown>[], trash: Record<string, unknown>[] = [], categories: CategoryConfig[] | null = null): MergeBase {
  const taken = [...normalizeNotes(notes, false), ...normalizeNotes(trash, true)];
  return { account: "u", notes: Object.fromEntries(taken.map((n) => [n.id, fingerprint(n)])), kept: {}, categories };
}

/** One merge of `remote` with this computer's `notes` against the base of `was`. */
const mergeAgainst = (was: Record<string, unknown>[], remote: unknown, notes: unknown[], markers: Partial<LocalSide> = {}) =>
  mergeSnapshot(remote, local(notes, { base: baseOf(was), ...markers }));

/** "id:content" for the notes, then "| " and the trash the same way. */
function shape(snapshot: { notes: { id: string; content: string }[]; trash: { id: string; content: string }[] }): string {
  const list = (notes: { id: string; content: string }[]) => notes.map((n) => `${n.id}:${n.content}`).join(" ");
  return `${list(snapshot.notes)} | ${list(snapshot.trash)}`.trim();
}

describe("mergeSnapshot against the base", () => {
  const was = [note("a", { content: "first", sortOrder: 1000, category: "업무" })];

  it("takes each field from the side that changed it: a reorder here keeps a text edited there", () => {
    const remote = { notes: [note("a", { content: "edited there", sortOrder: 1000, category: "업무", revision: 2, updatedAt: T1 })] };
    const merge = mergeAgainst(was, remote, [note("a", { content: "first", sortOrder: 3000, category: "할 일", revision: 2 })]);
    expect(merge.snapshot.notes).toHaveLength(1);
    expect(merge.snapshot.notes[0]).toMatchObject({ content: "edited there", sortOrder: 3000, category: "할 일", revision: 3 });
    expect(merge.changesDrive).toBe(true);
  });

  it("never lets a stale copy carry an old text back, queued, with a higher revision and a later time", () => {
    const remote = { notes: [note("a", { content: "newer", sortOrder: 1000, category: "업무", revision: 5, updatedAt: T1 })] };
    const stale = note("a", { content: "first", sortOrder: 1000, category: "업무", revision: 9, updatedAt: "2030-01-01T00:00:00.000Z" });
    const merge = mergeAgainst(was, remote, [stale], { queuedIds: new Set(["a"]) });
    expect(merge.snapshot.notes.map((n) => n.content)).toEqual(["newer"]);
    expect(merge.notes.map((n) => n.content)).toEqual(["newer"]);
  });

  it("keeps a text changed on both sides: the later edit in the note, the other beside it, once", () => {
    const remote = { notes: [note("a", { content: "there", sortOrder: 1000, category: "업무", revision: 2, updatedAt: T1 }), note("b")] };
    const here = [note("a", { content: "here", sortOrder: 1000, category: "업무", revision: 2 })];
    const first = mergeAgainst(was, remote, here);
    expect(first.snapshot.notes.map((n) => n.content)).toEqual(["there", "here", "b"]);
    const [kept, copy] = first.snapshot.notes;
    expect(copy.id).toMatch(/^a-conflict-/);
    expect(copy).toMatchObject({ category: kept.category, sortOrder: kept.sortOrder + 0.5, archived: false, revision: 1 });
    // An attempt that merges again (its apply met a change in a window) makes the same copy.
    expect(mergeAgainst(was, first.snapshot, here).snapshot.notes.map((n) => n.id)).toEqual(first.snapshot.notes.map((n) => n.id));
    // The computer whose edit Drive had takes the copy as a new note; nothing goes back.
    const other = mergeSnapshot(first.snapshot, local(remote.notes, { base: baseOf(remote.notes) }));
    expect(other.notes.map((n) => n.content)).toEqual(["there", "here", "b"]);
    expect(other.changesDrive).toBe(false);
  });

  it("takes a note another computer purged out of this one too: a live one into the trash, kept off Drive", () => {
    const trashed = note("t", { archived: true });
    const merge = mergeSnapshot({ notes: [] }, local([note("a"), trashed], { base: baseOf([note("a")], [trashed]) }));
    expect(merge.snapshot.notes).toEqual([]);
    expect(merge.snapshot.trash).toEqual([]);
    expect(merge.notes.map((n) => [n.id, n.archived])).toEqual([["a", true]]);
    expect(merge.notes[0].deletedAt).toBeTruthy();
    // Later passes leave it where it is: in this computer's trash, and not on Drive.
    const next = mergeSnapshot(merge.snapshot, local(merge.notes, { base: { account: "u", ...merge.base } }));
    expect([next.snapshot.trash, next.notes.map((n) => n.id), next.changesDrive]).toEqual([[], ["a"], false]);
  });

  it("sends back a note Drive lost that was changed here, and a note Drive never had", () => {
    const merge = mergeAgainst([note("a")], { notes: [] }, [note("a", { content: "changed here" }), note("new")]);
    expect(shape(merge.snapshot)).toBe("a:changed here new:new |");
  });

  it("takes a note only Drive holds, and writes nothing when this computer has nothing to add", () => {
    const remote = { formatVersion: 1, notes: [note("a"), note("r")], trash: [], categories: REMOTE_CATEGORIES };
    const merge = mergeAgainst([note("a")], remote, [note("a")]);
    expect(merge.notes.map((n) => n.id)).toEqual(["a", "r"]);
    expect(merge.changesDrive).toBe(false);
  });

  it("merges category lists slot by slot: two renames on two computers both stay", () => {
    const before: CategoryConfig[] = [
      { slot: 1, name: "할 일", color: "#cfe9ff" },
      { slot: 2, name: "업무", color: "#d8f3c8" },
    ];
    const remote = { categories: [before[0], { slot: 2, name: "회사", color: "#d8f3c8", icon: "briefcase" }] };
    const mine = [{ slot: 1, name: "집안일", color: "#cfe9ff" }, before[1]];
    const merge = mergeSnapshot(remote, local([], { categories: mine, categoriesDirty: true, base: baseOf([], [], before) }));
    expect(merge.snapshot.categories).toEqual([
      { slot: 1, name: "집안일", color: "#cfe9ff" },
      { slot: 2, name: "회사", color: "#d8f3c8", icon: "briefcase" },
    ]);
  });

  it("keeps what another client wrote that this program does not know: in the file, a note and a category", () => {
    const checklist = [{ text: "milk", done: false }];
    const remote = {
      formatVersion: 1,
      labels: [{ id: "l1", name: "label" }],
      categories: [{ slot: 1, name: "모바일", color: "#ffe0b5", icon: "phone" }],
      notes: [note("a", { checklist })],
    };
    const merge = mergeAgainst([note("a", { checklist })], remote, [note("a", { content: "edited", checklist })]);
    expect(merge.snapshot.labels).toEqual(remote.labels);
    expect(merge.snapshot.categories[0]).toMatchObject({ icon: "phone" });
    expect(merge.snapshot.notes[0]).toMatchObject({ content: "edited", checklist });
  });
});

describe("mergeSnapshot without a base (a first connection, or a store of an earlier version)", () => {
  it("takes Drive's newer copy of a note this computer did not change", () => {
    const merge = mergeSnapshot({ notes: [note("a", { content: "newer", revision: 4 })] }, local([note("a", { content: "older", revision: 2 })]));
    expect(shape(merge.snapshot)).toBe("a:newer |");
  });

  it("keeps both texts of a note both sides changed (queued here), and every note only one side has", () => {
    const merge = mergeSnapshot(
      { notes: [note("a", { content: "there", revision: 4, updatedAt: T1 }), note("r")] },
      local([note("a", { content: "here", revision: 2 }), note("l")], { queuedIds: new Set(["a"]) }),
    );
    expect(merge.snapshot.notes.map((n) => n.content)).toEqual(["there", "here", "r", "l"]);
  });

  it("a purged id leaves the result from either side", () => {
    const merge = mergeSnapshot(
      { notes: [note("p1"), note("keep")], trash: [note("p2")] },
      local([note("p2", { archived: true }), note("p3")], { purgedIds: new Set(["p1", "p2", "p3"]) }),
    );
    expect(shape(merge.snapshot)).toBe("keep:keep |");
  });

  it("renames duplicate remote ids within their list, and the trash copy takes the id", () => {
    const remote = { notes: [note("a", { content: "1" }), note("a", { content: "2" }), note("a", { content: "3" })], trash: [note("a", { content: "t" })] };
    expect(shape(mergeSnapshot(remote, local([])).snapshot)).toBe("a-duplicate-2:2 a-duplicate-3:3 | a:t");
  });

  it("loses nothing local to entries that are not notes or lists that are not lists, and leaves a junk entry out", () => {
    const remote = { notes: [null, 7, "x", { id: 3 }, note("r")], trash: "not a list", categories: { slot: 1 } };
    expect(shape(mergeSnapshot(remote, local([note("a"), null])).snapshot)).toBe("r:r a:a |");
  });

  it.each([
    { syncVersion: 7, expected: 8 },
    { syncVersion: undefined, expected: 1 },
    { syncVersion: "abc", expected: 1 },
    { syncVersion: -3, expected: 1 },
    { syncVersion: "4", expected: 5 },
  ])("syncVersion $syncVersion gives $expected", ({ syncVersion, expected }) => {
    expect(mergeSnapshot({ syncVersion }, local([])).snapshot.syncVersion).toBe(expected);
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
    expect(mergeSnapshot({ categories: remote }, local([], { categoriesDirty: dirty })).snapshot.categories).toEqual(expected);
  });

  it("keeps the remote createdAt and writes a fresh updatedAt", () => {
    const merged = mergeSnapshot({ createdAt: "2020-01-01T00:00:00.000Z", updatedAt: T0 }, local([])).snapshot;
    expect(merged.createdAt).toBe("2020-01-01T00:00:00.000Z");
    expect(Date.parse(merged.updatedAt)).toBeGreaterThan(Date.parse(T0));
    expect(Object.keys(merged)).toEqual(["formatVersion", "syncVersion", "createdAt", "updatedAt", "categories", "notes", "trash"]);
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
      name: "an unparseable createdAt takes the note's updatedAt; members of another client's are kept",
      input: { createdAt: "soon", updatedAt: T0, checklist: [{ text: "x" }] },
      check: (n) => {
        expect(n.createdAt).toBe(T0);
        expect(n.checklist).toEqual([{ text: "x" }]);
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

  it("gives a note without an id of its own one id, the same at every pass", () => {
    const first = normalizeNote({ id: 3, content: "x" }, false, 2).id;
    expect(first).toMatch(/^local-recovered-[0-9a-z]+$/);
    expect(normalizeNote({ id: 3, content: "x" }, false, 2).id).toBe(first);
    expect(normalizeNote({ id: 3, content: "y" }, false, 2).id).not.toBe(first);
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
