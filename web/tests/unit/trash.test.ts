import { beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage } from "./memoryStorage";

vi.mock("../../src/shell", () => import("./shellMock"));
const deleteAttachment = vi.fn(async (_ids: string[]): Promise<void> => undefined);
vi.mock("../../src/store/attachments", () => ({ deleteAttachment }));

const { mergeTrash, purgeIds, purged, putBack, readPurgedIds, rememberPurgedIds, serviceIds, PURGED_IDS_KEY } = await import("../../src/store/trash");
const { deleteReleasedAttachments, releaseAttachments, PURGED_ATTACHMENTS_KEY } = await import("../../src/store/trash");
const { STORE_KEY } = await import("../../src/store/notes");

type Fields = Record<string, unknown>;
const note = (id: string, fields: Fields = {}) => ({ id, content: id, archived: true, imageIds: [], imageRefs: [], ...fields }) as never;
const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

describe("the trash list", () => {
  it("puts the service's notes first, a local note in the place of the service's copy, every entry archived", () => {
    const merged = mergeTrash(
      [note("s1", { archived: false }), note("both", { content: "service" }), null, "x", note("s2")],
      [note("l1"), note("both", { content: "local" })],
    );
    expect(ids(merged)).toEqual(["s1", "both", "s2", "l1"]);
    expect(merged.map((entry: { archived: boolean }) => entry.archived)).toEqual([true, true, true, true]);
    expect(merged[1]).toMatchObject({ content: "local" });
  });

  it("takes one entry per id when the service repeats one", () => {
    expect(ids(mergeTrash([note("a"), note("a", { content: "again" })], []))).toEqual(["a"]);
  });
});

describe("putting a note back", () => {
  it.each([
    ["a stored note is rebuilt in its place", ["a", "b"], "b", ["a", "b"]],
    ["a note no longer stored goes to the front", ["a"], "z", ["z", "a"]],
  ])("%s", (_name, stored, id, order) => {
    const result = putBack(stored.map((entry) => note(entry)), id, (old) => ({ ...(old ?? note(id)), archived: false }) as never);
    expect(ids(result)).toEqual(order);
    expect(result.find((entry: { id: string }) => entry.id === id)).toMatchObject({ archived: false });
  });
});

describe("the purge", () => {
  it("asks about each id once, empty ones left out", () => {
    expect(purgeIds(["a", "", "b", "a", null, 3])).toEqual(["a", "b"]);
  });

  it("sends the script service only ids it created", () => {
    expect(serviceIds(["local-1", "srv-2", "local-3", "4"])).toEqual(["srv-2", "4"]);
  });

  it("removes the notes and every queued operation of them, a queued create included", () => {
    const notes = [note("gone-1", { imageIds: ["image-1"] }), note("kept", { archived: false }), note("gone-2")];
    const queue = [
      { operationId: "o1", kind: "create", noteId: "gone-1" },
      { operationId: "o2", kind: "update", noteId: "kept", fields: ["content"] },
      { operationId: "o3", kind: "delete", noteId: "gone-2" },
      { operationId: "o4", kind: "restore", noteId: "gone-1" },
    ] as never[];
    const result = purged(notes, queue, [notes[0], notes[2]], ["gone-1", "gone-2"]);
    expect(ids(result.notes)).toEqual(["kept"]);
    expect(result.queue.map((operation: { operationId: string }) => operation.operationId)).toEqual(["o2"]);
    expect(result.attachmentIds).toEqual(["image-1"]);
  });

  it("deletes only attachment files no remaining note refers to", () => {
    const notes = [
      note("gone", { imageIds: ["image-shared", "image-own", "file-ref", "image-own"] }),
      note("other", { archived: false, imageIds: ["image-shared"], imageRefs: [{ localId: "file-ref" }] }),
    ];
    expect(purged(notes, [], [notes[0]], ["gone"]).attachmentIds).toEqual(["image-own"]);
  });

  it("takes the attachments of purged entries that only the service's trash held", () => {
    const serviceOnly = note("srv-1", { imageIds: ["image-s"] });
    expect(purged([], [], [serviceOnly, note("not-purged", { imageIds: ["image-n"] })], ["srv-1"]).attachmentIds).toEqual(["image-s"]);
  });
});

describe("the purged-ids list", () => {
  let storage: ReturnType<typeof installStorage>;
  beforeEach(() => {
    storage = installStorage();
  });

  it.each([
    ["missing", null, []],
    ["not JSON", "{", []],
    ["not an array", '{"a":1}', []],
    ["an array", '["a","b"]', ["a", "b"]],
  ])("reads %s as %j", (_name, stored, expected) => {
    if (stored !== null) storage.setItem(PURGED_IDS_KEY, stored);
    expect(readPurgedIds()).toEqual(expected);
  });

  it("adds new ids after the stored ones, without duplicates", () => {
    storage.setItem(PURGED_IDS_KEY, '["a","b"]');
    rememberPurgedIds(["b", "c", "c"]);
    expect(JSON.parse(storage.getItem(PURGED_IDS_KEY)!)).toEqual(["a", "b", "c"]);
  });
});

describe("the attachment files of purged notes", () => {
  let storage: ReturnType<typeof installStorage>;
  beforeEach(() => {
    storage = installStorage();
    deleteAttachment.mockReset().mockResolvedValue(undefined);
  });

  const deleted = () => deleteAttachment.mock.calls.flatMap(([ids]) => ids).sort();
  const marked = () => JSON.parse(storage.getItem(PURGED_ATTACHMENTS_KEY) ?? "[]");

  it.each([
    { name: "no note refers to them: deleted", store: [note("other")], gone: ["image-a", "image-b"], left: [] },
    {
      name: "the purged note came back after a crash: kept, and no longer marked",
      store: [note("back", { imageIds: ["image-a"] }), note("ref", { imageRefs: [{ localId: "image-b" }] })],
      gone: [],
      left: [],
    },
  ])("$name", async ({ store, gone, left }) => {
    storage.setItem(STORE_KEY, JSON.stringify(store));
    releaseAttachments(["image-a", "image-b"]);
    expect(deleteAttachment).not.toHaveBeenCalled();
    await deleteReleasedAttachments();
    expect(deleted()).toEqual(gone);
    expect(marked()).toEqual(left);
  });

  it("a file that could not be deleted stays marked for the next start", async () => {
    storage.setItem(STORE_KEY, "[]");
    releaseAttachments(["image-a", "image-b", "image-a"]);
    expect(marked()).toEqual(["image-a", "image-b"]);
    deleteAttachment.mockImplementation(async ([id]) => {
      if (id === "image-b") throw "디스크 오류";
    });
    await deleteReleasedAttachments();
    expect(marked()).toEqual(["image-b"]);
  });
});
