import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, invokeCommand } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));
const drainQueue = vi.fn(async () => undefined);

const { initContext } = await import("../../src/context");
const { DEFAULT_CATEGORIES } = await import("../../src/store/categories");
const { writeNotes } = await import("../../src/store/notes");
const queue = await import("../../src/store/queue");
const { STATE_REVISION_KEY } = await import("../../src/store/pageState");
const {
  dropOperation,
  enqueueOperation,
  enqueueOperations,
  migrateTextStylesOnce,
  newOperation,
  queueUnsyncedAttachments,
  queuedNoteIds,
  readQueue,
  refreshQueuedAttachments,
  QUEUE_KEY,
  TEXT_STYLE_PASS_KEY,
} = queue;
const { drainWith, scheduleQueueDrain, scheduleQueueRetry } = await import("../../src/sync/drainTimer");
drainWith(drainQueue);

let storage: MemoryStorage;

function note(id: string, fields: Record<string, unknown> = {}): never {
  return { id, content: id, category: "미분류", archived: false, imageIds: [], imageRefs: [], ...fields } as never;
}

function shape(): string[] {
  return readQueue().map((operation) =>
    "note" in operation ? `${operation.kind}:${operation.note.id}:${operation.note.content}` : `${operation.kind}:${operation.noteId}`,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  storage = installStorage();
  invokeCommand.mockReset().mockResolvedValue(null);
  emitEvent.mockReset().mockResolvedValue(undefined);
  drainQueue.mockClear();
  initContext("main", DEFAULT_CATEGORIES.map((entry) => ({ ...entry })));
});

afterEach(() => {
  vi.useRealTimers();
});

const ENQUEUE_CASES = [
  {
    name: "two edits of one note while offline: one update with the second edit, in the first one's place",
    steps: [["update", "a", "1"], ["create", "b", "x"], ["update", "a", "2"]],
    expected: ["update:a:2", "create:b:x"],
  },
  { name: "edit then delete", steps: [["update", "a", "1"], ["delete", "a"]], expected: ["update:a:1", "delete:a"] },
  { name: "create then edit", steps: [["create", "a", "1"], ["update", "a", "2"]], expected: ["create:a:1", "update:a:2"] },
  { name: "delete then restore", steps: [["delete", "a"], ["restore", "a"]], expected: ["delete:a", "restore:a"] },
  {
    name: "the same note updated twice after an earlier queued update",
    steps: [["update", "b", "0"], ["update", "a", "1"], ["update", "a", "2"], ["update", "b", "3"]],
    expected: ["update:b:3", "update:a:2"],
  },
];

const operationOf = ([kind, id, content]: string[]) =>
  kind === "create" || kind === "update" ? newOperation(kind, note(id, { content })) : newOperation(kind as "delete" | "restore", id);

describe("enqueueOperation", () => {
  it.each(ENQUEUE_CASES)("$name", ({ steps, expected }) => {
    for (const step of steps) enqueueOperation(operationOf(step));
    expect(shape()).toEqual(expected);
    expect(emitEvent.mock.calls).toEqual(steps.map(() => ["sync-schedule"]));
  });

  it("the replacing update carries its own operation id", () => {
    const first = newOperation("update", note("a"));
    const second = newOperation("update", note("a"));
    enqueueOperation(first);
    enqueueOperation(second);
    expect(readQueue().map((operation) => operation.operationId)).toEqual([second.operationId]);
  });

  it("queued copies do not follow later changes of the note object", () => {
    const record = note("a", { content: "queued" }) as { content: string };
    enqueueOperation(newOperation("create", record as never));
    record.content = "changed";
    expect(shape()).toEqual(["create:a:queued"]);
  });
});

describe("enqueueOperations", () => {
  it.each(ENQUEUE_CASES)("one batch queues as one by one: $name", ({ steps, expected }) => {
    enqueueOperations(steps.map(operationOf));
    expect(shape()).toEqual(expected);
    expect(emitEvent.mock.calls).toEqual([["sync-schedule"]]);
  });

  it("a batch onto a queue holding work reads and writes the queue once", () => {
    enqueueOperations(["a", "b"].map((id) => newOperation("update", note(id, { content: "old" }))));
    const writes = vi.spyOn(storage, "setItem");
    const reads = vi.spyOn(storage, "getItem");
    enqueueOperations(["b", "c", "a"].map((id) => newOperation("update", note(id, { content: "new" }))));
    expect(shape()).toEqual(["update:a:new", "update:b:new", "update:c:new"]);
    expect(writes.mock.calls.map(([key]) => key)).toEqual([QUEUE_KEY, STATE_REVISION_KEY]);
    expect(reads.mock.calls.filter(([key]) => key === QUEUE_KEY)).toHaveLength(2);
  });

  it("an empty batch leaves the queue and the drain timer alone", () => {
    const writes = vi.spyOn(storage, "setItem");
    enqueueOperations([]);
    expect(writes).not.toHaveBeenCalled();
    expect(emitEvent).not.toHaveBeenCalled();
  });
});

describe("queue helpers", () => {
  it.each(["{oops", "{}", "null"])("a damaged queue key %s reads as empty", (text) => {
    storage.setItem(QUEUE_KEY, text);
    expect(readQueue()).toEqual([]);
  });

  it("dropOperation removes exactly that operation; queuedNoteIds sees every kind", () => {
    const create = newOperation("create", note("a"));
    enqueueOperation(create);
    enqueueOperation(newOperation("delete", "b"));
    expect([...queuedNoteIds()].sort()).toEqual(["a", "b"]);
    dropOperation(create.operationId);
    expect(shape()).toEqual(["delete:b"]);
  });

  it("refreshQueuedAttachments gives the queued copies of the note its new references", () => {
    enqueueOperation(newOperation("create", note("a")));
    enqueueOperation(newOperation("update", note("b")));
    const ref = { localId: "image-1", driveFileId: "d", mimeType: "image/png", name: "n", kind: "image", size: 1 };
    refreshQueuedAttachments(note("a", { imageIds: ["image-1"], imageRefs: [ref], attachmentMeta: undefined }));
    const [created, updated] = readQueue() as { note: Record<string, unknown> }[];
    expect(created.note).toMatchObject({ imageIds: ["image-1"], imageRefs: [ref], attachmentMeta: {} });
    expect(updated.note.imageRefs).toEqual([]);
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
    storage.setItem(QUEUE_KEY, JSON.stringify([newOperation("create", note("queued"))]));
    queueUnsyncedAttachments();
    expect(shape()).toEqual(["create:queued:queued", "update:missing:missing", "update:trashed:trashed"]);
    expect(emitEvent).not.toHaveBeenCalled();
  });

  it("the text-style pass queues styled notes once, with their normalised style", () => {
    writeNotes([note("plain"), note("styled", { textStyle: { fontSize: "22", bold: 1 } })]);
    migrateTextStylesOnce();
    const queued = readQueue() as { kind: string; note: { id: string; textStyle: unknown } }[];
    expect(queued.map((operation) => [operation.kind, operation.note.id])).toEqual([["update", "styled"]]);
    expect(queued[0].note.textStyle).toEqual({ fontSize: 22, bold: true, color: "#302c20" });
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
