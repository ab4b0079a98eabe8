import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, resetBridge } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));
const drainQueue = vi.fn(async () => undefined);

const { initContext } = await import("../../src/context");
const { DEFAULT_CATEGORIES } = await import("../../src/store/categories");
const { readNotes, writeNotes } = await import("../../src/store/notes");
const { storeChange } = await import("../../src/store/noteChange");
const queue = await import("../../src/store/queue");
const { writeSentCreates } = await import("../../src/store/pageState");
const {
  dropOperation,
  dropUnkeptOperations,
  keepOperationsWith,
  migrateTextStylesOnce,
  newOperation,
  queueUnsyncedAttachments,
  queuedNoteIds,
  readQueue,
  QUEUE_KEY,
  TEXT_STYLE_PASS_KEY,
  writeQueue,
} = queue;
const { drainWith, scheduleQueueDrain, scheduleQueueRetry } = await import("../../src/sync/drainTimer");
const { localDriver } = await import("../../src/sync/local");
drainWith(drainQueue);

let storage: MemoryStorage;

function note(id: string, fields: Record<string, unknown> = {}): never {
  return { id, content: id, category: "미분류", archived: false, imageIds: [], imageRefs: [], ...fields } as never;
}

/** "kind:id", and for an update ":" and the fields it names. */
function shape(): string[] {
  return readQueue().map((operation) =>
    operation.kind === "update" ? `update:${operation.noteId}:${operation.fields.join(",")}` : `${operation.kind}:${operation.noteId}`,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  storage = installStorage();
  resetBridge();
  drainQueue.mockClear();
  initContext("main", DEFAULT_CATEGORIES.map((entry) => ({ ...entry })));
});

afterEach(() => {
  vi.useRealTimers();
});

const ENQUEUE_CASES = [
  {
    name: "two changes of one note while offline: one update naming both, in the first one's place",
    steps: [["update", "a", "content"], ["create", "b"], ["update", "a", "category"]],
    expected: ["update:a:content,category", "create:b"],
  },
  { name: "edit then delete", steps: [["update", "a", "content"], ["delete", "a"]], expected: ["update:a:content", "delete:a"] },
  { name: "create then edit", steps: [["create", "a"], ["update", "a", "content"]], expected: ["create:a", "update:a:content"] },
  { name: "delete then restore", steps: [["delete", "a"], ["restore", "a"]], expected: ["delete:a", "restore:a"] },
  {
    name: "the same note updated twice after an earlier queued update",
    steps: [["update", "b", "sortOrder"], ["update", "a", "content"], ["update", "a", "content"], ["update", "b", "category"]],
    expected: ["update:b:sortOrder,category", "update:a:content"],
  },
];

const operationOf = ([kind, id, field]: string[]) =>
  kind === "update" ? newOperation("update", id, [field as "content"]) : newOperation(kind as "create" | "delete" | "restore", id);

/** Queues operations as a change of the notes does, the store left as it is. */
const enqueue = (...operations: ReturnType<typeof newOperation>[]): void => storeChange(readNotes(), operations);
const drainNotices = (): unknown[] => emitEvent.mock.calls.filter(([event]) => event === "sync-schedule");

describe("queueing", () => {
  it.each(ENQUEUE_CASES)("one by one: $name", ({ steps, expected }) => {
    for (const step of steps) enqueue(operationOf(step));
    expect(shape()).toEqual(expected);
    expect(drainNotices()).toEqual(steps.map(() => ["sync-schedule"]));
  });

  it.each(ENQUEUE_CASES)("one batch queues as one by one: $name", ({ steps, expected }) => {
    enqueue(...steps.map(operationOf));
    expect(shape()).toEqual(expected);
    expect(drainNotices()).toEqual([["sync-schedule"]]);
  });

  it("the replacing update carries its own operation id", () => {
    const first = newOperation("update", "a", ["content"]);
    const second = newOperation("update", "a", ["content"]);
    enqueue(first);
    enqueue(second);
    expect(readQueue().map((operation) => operation.operationId)).toEqual([second.operationId]);
  });

  it("a batch onto a queue holding work writes the queue once", () => {
    enqueue(...["a", "b"].map((id) => newOperation("update", id, ["content"])));
    const writes = vi.spyOn(storage, "setItem");
    enqueue(...["b", "c", "a"].map((id) => newOperation("update", id, ["content"])));
    expect(shape()).toEqual(["update:a:content", "update:b:content", "update:c:content"]);
    expect(writes.mock.calls.filter(([key]) => key === QUEUE_KEY)).toHaveLength(1);
  });

  it("an empty batch leaves the queue and the drain timer alone", () => {
    const writes = vi.spyOn(storage, "setItem");
    enqueue();
    expect(writes.mock.calls.filter(([key]) => key === QUEUE_KEY)).toEqual([]);
    expect(drainNotices()).toEqual([]);
  });

  it("an entry of an older queue, holding a copy of its note, reads as that note's id; its update as a change of every field", () => {
    storage.setItem(
      QUEUE_KEY,
      JSON.stringify([
        { operationId: "o1", kind: "create", note: note("a") },
        { operationId: "o2", kind: "update", note: { id: "b", content: "b", category: "수학" } },
        { operationId: "o3", kind: "update", note: { content: "no id" } },
        { operationId: "o4", kind: "purge", noteId: "c" },
        { operationId: 5, kind: "delete", noteId: "c" },
      ]),
    );
    expect(readQueue()).toEqual([
      { operationId: "o1", kind: "create", noteId: "a" },
      { operationId: "o2", kind: "update", noteId: "b", fields: ["content", "category"] },
    ]);
  });
});

describe("queue helpers", () => {
  it.each(["{oops", "{}", "null"])("a damaged queue key %s reads as empty", (text) => {
    storage.setItem(QUEUE_KEY, text);
    expect(readQueue()).toEqual([]);
  });

  it("dropOperation removes exactly that operation; queuedNoteIds sees every kind", () => {
    const create = newOperation("create", "a");
    writeQueue([create, newOperation("delete", "b")]);
    expect([...queuedNoteIds()].sort()).toEqual(["a", "b"]);
    dropOperation(create.operationId);
    expect(shape()).toEqual(["delete:b"]);
  });
});

describe("drain timers", () => {
  it("main drains once, 5 s after the last of several schedules", async () => {
    for (let index = 0; index < 3; index += 1) {
      scheduleQueueDrain();
      await vi.advanceTimersByTimeAsync(2_000);
    }
    await vi.advanceTimersByTimeAsync(2_999);
    expect(drainQueue).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(drainQueue).toHaveBeenCalledTimes(1);
  });

  it("a schedule during the 30 s retry wait drains 5 s later instead", async () => {
    scheduleQueueRetry();
    await vi.advanceTimersByTimeAsync(10_000);
    scheduleQueueDrain();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(drainQueue).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(drainQueue).toHaveBeenCalledTimes(1);
  });

  it("a failed drain retries after 30 s", async () => {
    scheduleQueueRetry();
    await vi.advanceTimersByTimeAsync(29_999);
    expect(drainQueue).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(drainQueue).toHaveBeenCalledTimes(1);
  });

  it("other windows never drain", async () => {
    initContext("viewer", DEFAULT_CATEGORIES.map((entry) => ({ ...entry })));
    scheduleQueueDrain();
    scheduleQueueRetry();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(drainQueue).not.toHaveBeenCalled();
  });
});

describe("start-up passes", () => {
  const ref = (localId: string) => ({ localId, driveFileId: "d", mimeType: "image/png", name: "n", kind: "image", size: 1 });

  it("queues an update only for notes with an attachment that has no reference and nothing queued", () => {
    writeNotes([
      note("referenced", { imageIds: ["image-1"], imageRefs: [ref("image-1")] }),
      note("missing", { imageIds: ["image-2"], imageRefs: [] }),
      note("trashed", { imageIds: ["file-3"], archived: true }),
      note("queued", { imageIds: ["image-4"] }),
      note("plain"),
    ]);
    storage.setItem(QUEUE_KEY, JSON.stringify([newOperation("create", "queued")]));
    queueUnsyncedAttachments();
    expect(shape()).toEqual(["create:queued", "update:missing:attachments", "update:trashed:attachments"]);
    expect(emitEvent).not.toHaveBeenCalled();
  });

  it("queues a note when any one of its attachments has no reference, not only when none has", () => {
    writeNotes([note("half", { imageIds: ["image-1", "image-2"], imageRefs: [ref("image-1")] }), note("whole", { imageIds: ["image-3"], imageRefs: [ref("image-3")] })]);
    queueUnsyncedAttachments();
    expect(shape()).toEqual(["update:half:attachments"]);
  });

  it("the text-style pass queues styled notes once", () => {
    writeNotes([note("plain"), note("styled", { textStyle: { fontSize: "22", bold: 1 } })]);
    migrateTextStylesOnce();
    expect(shape()).toEqual(["update:styled:textStyle"]);
    expect(storage.getItem(TEXT_STYLE_PASS_KEY)).toBe("done");
    storage.removeItem(QUEUE_KEY);
    migrateTextStylesOnce();
    expect(readQueue()).toEqual([]);
  });

  it("a profile with only default styles queues nothing and still marks the pass done", () => {
    writeNotes([note("plain")]);
    migrateTextStylesOnce();
    expect(storage.getItem(QUEUE_KEY)).toBeNull();
    expect(storage.getItem(TEXT_STYLE_PASS_KEY)).toBe("done");
  });
});

describe("without a synchronisation", () => {
  beforeEach(() => keepOperationsWith(localDriver.keptOperations));
  afterEach(() => keepOperationsWith((operations) => [...operations]));

  it("work on a note made here queues nothing and asks for no drain; a note a synchronisation holds queues as before", () => {
    storeChange([note("local-1"), note("local-2", { archived: true })], [newOperation("create", "local-1"), newOperation("delete", "local-2")]);
    expect(readNotes().map((kept) => kept.id)).toEqual(["local-1", "local-2"]);
    expect(storage.getItem(QUEUE_KEY)).toBeNull();
    expect(emitEvent.mock.calls.filter(([event]) => event === "sync-schedule")).toEqual([]);
    storeChange([note("note-7", { category: "수학" }), note("local-3")], [newOperation("update", "note-7", ["category"]), newOperation("create", "local-3")]);
    expect(shape()).toEqual(["update:note-7:category"]);
  });

  it("a note whose create the script service may have taken, its answer lost, keeps its work", () => {
    writeSentCreates([{ operationId: "op-1", noteId: "local-1", content: "a", category: "미분류", sentAt: "2026-01-01T00:00:00.000Z" }]);
    enqueue(newOperation("update", "local-1", ["content"]));
    expect(shape()).toEqual(["update:local-1:content"]);
  });

  it("main's start drops what an earlier version queued for notes made here, and keeps the rest", () => {
    storage.setItem(
      QUEUE_KEY,
      JSON.stringify([newOperation("create", "local-1"), newOperation("update", "note-7", ["sortOrder"]), newOperation("delete", "local-2")]),
    );
    dropUnkeptOperations();
    expect(shape()).toEqual(["update:note-7:sortOrder"]);
  });

  it("the start-up passes queue nothing for notes made here", () => {
    writeNotes([note("local-1", { imageIds: ["image-1"] }), note("local-2", { textStyle: { bold: true } })]);
    queueUnsyncedAttachments();
    migrateTextStylesOnce();
    expect(storage.getItem(QUEUE_KEY)).toBeNull();
  });
});
