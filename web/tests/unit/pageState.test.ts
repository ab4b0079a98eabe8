// The page state in the local backups: every backup is one moment of the page (notes, queue,
// categories, dirty flag, login), and `main` takes a backup that is ahead of local storage
// back whole at start, as after a crash that came before local storage reached disk.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { backupPayloads, invokeCommand, resetBridge } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));

const { readNotes, storeNotesText, storeRevision, writeNotes } = await import("../../src/store/notes");
const { newOperation, readQueue, writeQueue } = await import("../../src/store/queue");
const { writePendingBackup } = await import("../../src/store/backup");
const { restoreFromLocalBackup } = await import("../../src/store/restore");
const { loadCategories } = await import("../../src/store/categories");
const { readServicePurges, readSyncLockId, stateRevision, writeServicePurges, writeSyncLockId, CATEGORY_DIRTY_KEY, CLOUD_SESSION_KEY } =
  await import("../../src/store/pageState");

let storage: MemoryStorage;

function note(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, content: id, category: "미분류", archived: false, revision: 1, sortOrder: 0, updatedAt: "2026-01-01T00:00:00.000Z", ...fields };
}

const create = (id: string) => ({ operationId: `op-${id}`, kind: "create", note: note(id) });

beforeEach(() => {
  vi.useFakeTimers();
  storage = installStorage();
  resetBridge();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("a local backup", () => {
  it("carries the queue written after the notes it holds", async () => {
    const saved = note("local-a");
    writeNotes([saved]);
    writeQueue([...readQueue(), newOperation("create", "local-a")]);
    await writePendingBackup();
    const [payload] = backupPayloads();
    expect(payload.notes).toEqual([saved]);
    expect(payload.pageState).toMatchObject({ storeRevision: 1, queue: [{ kind: "create", noteId: "local-a" }], categoriesDirty: false, servicePurges: [], setAside: [] });
    expect(payload.pageState.revision).toBe(stateRevision());
  });

  it("reads the store afresh when another window wrote it after the backup was scheduled", async () => {
    writeNotes([note("a")]);
    storeNotesText(JSON.stringify([note("b"), note("a")])); // another window's write
    writeQueue([create("b") as never]);
    await vi.advanceTimersByTimeAsync(250);
    const [payload] = backupPayloads();
    expect(payload.notes.map((item: { id: string }) => item.id)).toEqual(["b", "a"]);
    expect(payload.pageState).toMatchObject({ storeRevision: 2, queue: [create("b")] });
  });

  it("of a store another window moved holds that window's notes, not the ones scheduled", async () => {
    writeNotes([note("a")]);
    // Another window writes the store and its revision directly, after the backup was scheduled.
    storage.setItem("plumquill-notes-store-v1", JSON.stringify([note("c"), note("a")]));
    storage.setItem("plumquill-notes-store-revision-v1", String(storeRevision() + 1));
    await writePendingBackup();
    const [payload] = backupPayloads();
    expect(payload.notes.map((item: { id: string }) => item.id)).toEqual(["c", "a"]);
  });

  it("is not written when the store cannot be read: a backup of no notes would outrank the good ones", async () => {
    writeNotes([note("a")]);
    storage.setItem("plumquill-notes-store-v1", "{oops");
    storage.setItem("plumquill-notes-store-revision-v1", String(storeRevision() + 1));
    await writePendingBackup();
    expect(backupPayloads()).toEqual([]);
  });

  it("that fails rejects with the native error, and the next one takes the notes", async () => {
    invokeCommand.mockRejectedValueOnce("No space left on device (os error 28)");
    writeNotes([note("a")]);
    await expect(writePendingBackup()).rejects.toBe("No space left on device (os error 28)");
    expect(readNotes().map((item) => item.id)).toEqual(["a"]);
    writeNotes([note("b"), ...readNotes()]);
    await writePendingBackup();
    expect(backupPayloads().map((payload) => payload.notes.map((item: { id: string }) => item.id))).toEqual([["a"], ["b", "a"]]);
  });
});

describe("main's start after a crash", () => {
  const session = { access_token: "a2", refresh_token: "r2", expires_at: 2 };
  const renamed = [{ slot: 1, name: "새 이름", color: "#cfe9ff" }];

  /** Local storage as the crash left it, and the newest backup, written `ahead` state
   *  revisions later (negative: earlier) than local storage's. */
  function crashed(local: { notes: unknown[]; queue: unknown[] }, backup: Record<string, any>, ahead: number): Record<string, any> {
    writeNotes(local.notes);
    writeQueue(local.queue as never);
    storage.setItem(CLOUD_SESSION_KEY, JSON.stringify({ access_token: "a1", refresh_token: "r1" }));
    const payload = {
      schemaVersion: 1,
      savedAt: "2026-01-01T00:00:00.000Z",
      notes: backup.notes,
      categories: backup.categories ?? loadCategories(),
      pageState: {
        revision: stateRevision() + ahead,
        storeRevision: storeRevision() + Math.max(ahead, 0),
        queue: backup.queue,
        categoriesDirty: backup.categoriesDirty ?? false,
        cloudSession: "cloudSession" in backup ? backup.cloudSession : { access_token: "a1", refresh_token: "r1" },
        ...("servicePurges" in backup ? { servicePurges: backup.servicePurges } : {}),
      },
    };
    invokeCommand.mockReset().mockImplementation(async (name: string) => (name === "load_local_backup" ? payload : null));
    return payload;
  }

  it.each([
    {
      name: "a queue lost with local storage comes back",
      local: { notes: [note("local-x")], queue: [] },
      backup: { notes: [note("local-x")], queue: [create("local-x")] },
      ahead: 1,
      notes: ["local-x"],
      queue: ["op-local-x"],
    },
    {
      name: "the service's id for a sent note replaces the local one, with no orphan",
      local: { notes: [note("local-x")], queue: [create("local-x")] },
      backup: { notes: [note("srv-1")], queue: [] },
      ahead: 2,
      notes: ["srv-1"],
      queue: [],
    },
    {
      name: "local storage ahead of its backup keeps what it holds",
      local: { notes: [note("srv-1")], queue: [] },
      backup: { notes: [note("local-x")], queue: [create("local-x")] },
      ahead: -1,
      notes: ["srv-1"],
      queue: [],
    },
    {
      name: "entries the drains could not send are left out",
      local: { notes: [note("a")], queue: [] },
      backup: { notes: [note("a")], queue: [null, { kind: "create" }, { operationId: "d", kind: "delete", noteId: "a" }] },
      ahead: 1,
      notes: ["a"],
      queue: ["d"],
    },
  ])("$name", async ({ local, backup, ahead, notes, queue }) => {
    crashed(local, backup, ahead);
    await restoreFromLocalBackup();
    expect(readNotes().map((item) => item.id)).toEqual(notes);
    expect(readQueue().map((operation) => operation.operationId)).toEqual(queue);
  });

  it("takes the backup's categories, dirty flag and login, and moves both revisions past it", async () => {
    const payload = crashed(
      { notes: [note("a")], queue: [] },
      { notes: [note("a"), note("b")], queue: [], categories: renamed, categoriesDirty: true, cloudSession: session },
      1,
    );
    const restored = await restoreFromLocalBackup();
    expect([restored.restored, restored.categories?.[0].name]).toEqual([true, "새 이름"]);
    expect(loadCategories()[0].name).toBe("새 이름");
    expect(invokeCommand.mock.calls.map(([name]) => name)).toContain("set_category_state");
    expect(storage.getItem(CATEGORY_DIRTY_KEY)).toBe("1");
    expect(JSON.parse(storage.getItem(CLOUD_SESSION_KEY)!)).toEqual(session);
    expect(storeRevision()).toBeGreaterThan(payload.pageState.storeRevision);
    expect(stateRevision()).toBeGreaterThan(payload.pageState.revision);
  });

  it.each([
    { name: "the script service's pending purges come back", purges: ["srv-gone", 7, ""], expected: ["srv-gone"] },
    { name: "a state written before purges were kept has none waiting", purges: undefined, expected: [] },
  ])("$name", async ({ purges, expected }) => {
    writeServicePurges(["srv-old"]);
    crashed({ notes: [note("a")], queue: [] }, { notes: [note("a")], queue: [], ...(purges ? { servicePurges: purges } : {}) }, 1);
    await restoreFromLocalBackup();
    expect(readServicePurges()).toEqual(expected);
  });

  it.each([
    {
      name: "the windows' sync-lock ids come back; what is not one is left out",
      ids: { main: "0b8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e", viewer: "not-a-uuid", "../x": "1b8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e" },
      expected: { main: "0b8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e", viewer: "2c8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e" },
    },
    { name: "a state written before lock ids were kept leaves the ids here", ids: undefined, expected: { main: null, viewer: "2c8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e" } },
    { name: "lock ids that are not a map are none", ids: ["0b8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e"], expected: { main: null, viewer: "2c8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e" } },
  ])("$name", async ({ ids, expected }) => {
    writeSyncLockId("viewer", "2c8e6b8e-6f1d-4c1e-9d55-0a3f1b2c3d4e");
    const payload = crashed({ notes: [note("a")], queue: [] }, { notes: [note("a")], queue: [] }, 1);
    if (ids !== undefined) payload.pageState.syncLockIds = ids;
    await restoreFromLocalBackup();
    expect({ main: readSyncLockId("main"), viewer: readSyncLockId("viewer") }).toEqual(expected);
  });

  it("leaves the state revision past a backup far ahead, so the next start keeps what was changed since", async () => {
    const payload = crashed({ notes: [note("a")], queue: [] }, { notes: [note("a"), note("b")], queue: [] }, 40);
    await restoreFromLocalBackup();
    expect(stateRevision()).toBeGreaterThan(payload.pageState.revision);
    writeNotes([note("c"), ...readNotes()]);
    await restoreFromLocalBackup();
    expect(readNotes().map((item) => item.id)).toEqual(["c", "a", "b"]);
  });

  it("takes a disconnection made just before the crash", async () => {
    crashed({ notes: [note("a")], queue: [] }, { notes: [note("a")], queue: [], cloudSession: null }, 1);
    await restoreFromLocalBackup();
    expect(storage.getItem(CLOUD_SESSION_KEY)).toBeNull();
  });

  it.each([
    { name: "an earlier version's backup", pageState: undefined },
    { name: "a page state that is not one", pageState: { revision: "9", queue: [] } },
  ])("$name only fills in notes and leaves the queue and login alone", async ({ pageState }) => {
    const payload = crashed({ notes: [note("a")], queue: [create("a")] }, { notes: [note("b")], queue: [], cloudSession: null }, 5);
    payload.pageState = pageState as never;
    await restoreFromLocalBackup();
    expect(readNotes().map((item) => item.id)).toEqual(["b", "a"]);
    expect(readQueue().map((operation) => operation.operationId)).toEqual(["op-a"]);
    expect(storage.getItem(CLOUD_SESSION_KEY)).not.toBeNull();
  });
});
