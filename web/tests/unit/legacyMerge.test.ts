// The script service's lists folded into the store: which copy wins, what is kept of the local
// copy, and which notes the service no longer lists leave the store.
import { describe, expect, it, vi } from "vitest";
import type { NoteRecord } from "../../src/store/notes";

vi.mock("../../src/shell", () => import("./shellMock"));
const { mergedNote, mergeFullRefresh, mergeListRefresh, storeAtFetch } = await import("../../src/sync/legacy/merge");

const BEFORE = "2026-05-01T09:00:00.000Z";
const AHEAD = "2099-01-01T00:00:00.000Z"; // the service's clock far ahead of this computer's

function local(id: string, fields: Partial<NoteRecord> = {}): NoteRecord {
  return {
    id,
    content: `local ${id}`,
    category: "미분류",
    archived: false,
    updatedAt: BEFORE,
    imageIds: [],
    imageRefs: [],
    imageLayouts: {},
    attachmentMeta: {},
    textStyle: { fontSize: 16, bold: false, color: "#302c20" },
    ...fields,
  } as NoteRecord;
}

function remote(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, content: `remote ${id}`, category: "미분류", archived: false, revision: 2, ...fields };
}

/** The store as the fetch began: the local notes, but those named changed held their
 *  earlier copy then (or were not there yet). */
const atFetchOf = (notes: NoteRecord[], changed: string[] = []) =>
  storeAtFetch(notes.map((note) => (changed.includes(note.id) ? { ...note, content: "earlier" } : note)));

/** "id:content" for each note, in order. */
const shape = (notes: NoteRecord[]): string[] => notes.map((note) => `${note.id}:${note.content}`);

describe("full refresh merge", () => {
  it.each([
    {
      name: "an empty list keeps only the trash, queued, never-sent and meanwhile-changed notes",
      remoteList: [],
      localNotes: [
        local("a"),
        local("b", { archived: true }),
        local("c"),
        local("local-d"),
        local("e"),
        local("f", { updatedAt: AHEAD }),
      ],
      queued: ["c"],
      changed: ["e"],
      expected: ["b:local b", "c:local c", "local-d:local local-d", "e:local e"],
    },
    {
      name: "a queued note keeps its local copy whatever the service's revision",
      remoteList: [remote("a", { revision: 99 }), remote("b")],
      localNotes: [local("a"), local("b")],
      queued: ["a"],
      expected: ["a:local a", "b:remote b"],
    },
    {
      name: "a note changed while the fetch ran keeps its local copy",
      remoteList: [remote("a")],
      localNotes: [local("a")],
      queued: [],
      changed: ["a"],
      expected: ["a:local a"],
    },
    {
      name: "a note stored while the fetch ran stays",
      remoteList: [],
      localNotes: [local("a"), local("b")],
      queued: [],
      changed: ["b"],
      expected: ["b:local b"],
    },
    {
      name: "a note last taken with a time ahead of this computer's clock takes the service's next copy",
      remoteList: [remote("a", { updatedAt: AHEAD })],
      localNotes: [local("a", { updatedAt: AHEAD })],
      queued: [],
      expected: ["a:remote a"],
    },
    {
      name: "remote order first, then the retained local notes in store order",
      remoteList: [remote("z"), remote("a")],
      localNotes: [local("local-1"), local("a"), local("t", { archived: true })],
      queued: [],
      expected: ["z:remote z", "a:remote a", "local-1:local local-1", "t:local t"],
    },
    {
      name: "a repeated remote id keeps its first place and takes the later value",
      remoteList: [remote("a", { content: "first" }), remote("b"), remote("a", { content: "second" })],
      localNotes: [],
      queued: [],
      expected: ["a:second", "b:remote b"],
    },
    {
      name: "two local notes with one id: the later is the local copy, and only one stays",
      remoteList: [],
      localNotes: [local("local-x", { content: "older" }), local("local-x", { content: "newer" })],
      queued: [],
      expected: ["local-x:older"],
    },
    {
      name: "listed elements without an id are passed over",
      remoteList: [null, 7, "x", { content: "no id" }, { id: "" }, remote("a")],
      localNotes: [],
      queued: [],
      expected: ["a:remote a"],
    },
    {
      name: "an archived note the service lists as active takes the service's copy",
      remoteList: [remote("a")],
      localNotes: [local("a", { archived: true })],
      queued: [],
      expected: ["a:remote a"],
    },
  ])("$name", ({ remoteList, localNotes, queued, changed, expected }) => {
    const atFetch = atFetchOf(localNotes, changed);
    const merged = mergeFullRefresh({ remote: remoteList, local: localNotes, queued: new Set(queued), atFetch });
    expect(shape(merged)).toEqual(expected);
  });

  it("the protected copy of a duplicated id is the later one in store order", () => {
    const older = local("a", { content: "older" });
    const newer = local("a", { content: "newer" });
    const merged = mergeFullRefresh({ remote: [remote("a")], local: [older, newer], queued: new Set(), atFetch: storeAtFetch([older]) });
    expect(shape(merged)).toEqual(["a:newer"]);
  });
});

describe("the merged note", () => {
  const ref = (localId: string) => ({ localId, driveFileId: `drive-${localId}`, mimeType: "image/png", name: `${localId}.png`, kind: "image", size: 3 });
  const withFiles = local("a", {
    imageIds: ["i1", "i2"],
    imageRefs: [ref("i1")],
    imageLayouts: { i1: { width: 10, height: 20 } },
    attachmentMeta: { i2: { kind: "file", name: "b.pdf", mimeType: "application/pdf", size: 5 } },
    textStyle: { fontSize: 20, bold: true, color: "#112233" },
    localOnly: "kept? no",
  });

  it.each([
    {
      name: "an empty remote reference list replaces the local one",
      remoteNote: remote("a", { imageRefs: [] }),
      expected: { imageRefs: [], imageIds: ["i1", "i2"] },
    },
    {
      name: "no remote references keep the local ones and the local ids only",
      remoteNote: remote("a"),
      expected: { imageRefs: [ref("i1")], imageIds: ["i1", "i2"] },
    },
    {
      name: "null references count as none",
      remoteNote: remote("a", { imageRefs: null }),
      expected: { imageRefs: [ref("i1")], imageIds: ["i1", "i2"] },
    },
    {
      name: "remote references add their ids after the local ones, each once",
      remoteNote: remote("a", { imageRefs: [ref("i3"), ref("i1"), ref("i3")] }),
      expected: { imageRefs: [ref("i3"), ref("i1"), ref("i3")], imageIds: ["i1", "i2", "i3"] },
    },
    {
      name: "layouts and attachment details stay the local copy's",
      remoteNote: remote("a", { imageLayouts: { i9: {} }, attachmentMeta: { i9: {} } }),
      expected: { imageLayouts: withFiles.imageLayouts, attachmentMeta: withFiles.attachmentMeta },
    },
    {
      name: "no remote style takes the local copy's",
      remoteNote: remote("a"),
      expected: { textStyle: { fontSize: 20, bold: true, color: "#112233" } },
    },
    {
      name: "a remote style is normalised: 8 becomes 12",
      remoteNote: remote("a", { textStyle: { fontSize: 8, bold: 1, color: "#000" } }),
      expected: { textStyle: { fontSize: 12, bold: true, color: "#000" } },
    },
    {
      name: "a remote style is normalised: 60 becomes 40",
      remoteNote: remote("a", { textStyle: { fontSize: 60 } }),
      expected: { textStyle: { fontSize: 40, bold: false, color: "#302c20" } },
    },
    {
      name: "every other remote field is taken unchanged, local-only fields go",
      remoteNote: remote("a", { revision: 7, pinned: true, extra: { x: 1 } }),
      expected: { revision: 7, pinned: true, extra: { x: 1 }, content: "remote a" },
      absent: ["localOnly"],
    },
  ])("$name", ({ remoteNote, expected, absent = [] }) => {
    const merged = mergedNote(remoteNote as never, withFiles);
    expect(merged).toMatchObject(expected);
    for (const field of absent) expect(merged).not.toHaveProperty(field);
  });

  it("passes the checks of every outside note: a field of the wrong type takes its default", () => {
    const [merged] = mergeFullRefresh({
      remote: [
        remote("a", {
          tags: null,
          content: 5,
          category: null,
          pinned: null,
          revision: "4",
          imageRefs: [{ localId: "i9" }, ref("i1")],
          textStyle: null,
          extra: "kept",
        }),
      ],
      local: [withFiles],
      queued: new Set(),
      atFetch: storeAtFetch([withFiles]),
    });
    expect(merged).toMatchObject({ tags: "", content: "", category: "미분류", pinned: false, revision: 4, extra: "kept" });
    expect(merged.imageRefs).toEqual([ref("i1")]);
    expect(merged.textStyle).toEqual(withFiles.textStyle);
  });

  it("without a local copy: the remote ids, empty layouts and details, the default style", () => {
    expect(mergedNote(remote("n", { imageRefs: [ref("i1")] }) as never, undefined)).toMatchObject({
      imageIds: ["i1"],
      imageLayouts: {},
      attachmentMeta: {},
      textStyle: { fontSize: 16, bold: false, color: "#302c20" },
    });
    expect(mergedNote(remote("n") as never, undefined).imageRefs).toEqual([]);
  });
});

describe("list refresh merge", () => {
  it.each([
    {
      name: "a category's missing notes leave unless protected; other categories are not its business",
      category: "업무",
      remoteList: [remote("a", { category: "업무" })],
      localNotes: [
        local("a", { category: "업무" }),
        local("b", { category: "업무" }),
        local("local-c", { category: "업무" }),
        local("d", { category: "업무" }),
        local("e", { category: "업무" }),
        local("f", { category: "수학" }),
        local("t", { category: "업무", archived: true }),
      ],
      queued: ["e"],
      changed: ["d"],
      expected: ["a:remote a", "local-c:local local-c", "d:local d", "e:local e"],
    },
    {
      name: "another category's unsent, queued or changed notes are not in the list",
      category: "업무",
      remoteList: [remote("a", { category: "업무" })],
      localNotes: [local("a", { category: "업무" }), local("local-g", { category: "수학" }), local("h", { category: "수학" }), local("i", { category: "수학" })],
      queued: ["h"],
      changed: ["i"],
      expected: ["a:remote a"],
    },
    {
      name: "every category: any unprotected note the service lacks leaves",
      category: "",
      remoteList: [],
      localNotes: [local("a", { category: "업무" }), local("local-b", { category: "수학" }), local("t", { archived: true })],
      queued: [],
      expected: ["local-b:local local-b"],
    },
    {
      name: "a note listed under the category but stored under another takes the service's copy",
      category: "업무",
      remoteList: [remote("a", { category: "업무" })],
      localNotes: [local("a", { category: "수학" })],
      queued: [],
      expected: ["a:remote a"],
    },
    {
      name: "the same note protected keeps its local copy and category",
      category: "업무",
      remoteList: [remote("a", { category: "업무" })],
      localNotes: [local("a", { category: "수학" })],
      queued: ["a"],
      expected: ["a:local a"],
    },
  ])("$name", ({ category, remoteList, localNotes, queued, changed, expected }) => {
    const atFetch = atFetchOf(localNotes, changed);
    const merged = mergeListRefresh({ remote: remoteList, local: localNotes, queued: new Set(queued), atFetch, category });
    expect(shape(merged)).toEqual(expected);
  });
});
