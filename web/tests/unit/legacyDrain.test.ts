// The queue drain to the script service: ids and revisions carried onto later entries, stale
// updates dropped, failures held at the head and retried, attachments uploaded first.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { note } from "../noteFixture";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, invokeCommand } from "./shellMock";
import { FakeScriptService, STALE_TEXT } from "./scriptService";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("../../src/store/attachments", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../src/store/attachments")>()),
  // FileReader is the browser's: the same base64 from Node's Buffer.
  blobToBase64: async (blob: Blob) => Buffer.from(await blob.arrayBuffer()).toString("base64"),
}));

const { initContext } = await import("../../src/context");
const { DEFAULT_CATEGORIES } = await import("../../src/store/categories");
const { patchNote, readNotes, writeNotes } = await import("../../src/store/notes");
const { restoreFromLocalBackup } = await import("../../src/store/restore");
const { newOperation, QUEUE_KEY, readQueue, writeQueue } = await import("../../src/store/queue");
const { texts } = await import("../../src/texts");
const { drainWith } = await import("../../src/sync/drainTimer");
const { LAST_ERROR_KEY, setAsideNotice } = await import("../../src/sync/lastError");
const { API_TOKEN_KEY, WEB_APP_URL_KEY } = await import("../../src/sync/mode");
const { drainQueue } = await import("../../src/sync/legacy/drain");
const { purgeNotes } = await import("../../src/sync/legacy/trash");
const { currentNoteId } = await import("../../src/store/renames");
const { readPageState, writeServicePurges, writeSetAside } = await import("../../src/store/pageState");
const { refreshFromLegacy } = await import("../../src/sync/legacy/refresh");
const { drawSyncReports } = await import("../../src/views/syncReports");
type NoteRecord = import("../../src/store/notes").NoteRecord;

const URL = "https://script.google.com/macros/s/deployment/exec";
const TOKEN = "token-0123456789abcdef0123456789abcdef";
const SEND_FAILURE = "Google 연결 실패: error sending request for url (https://script.google.com/macros/s/deployment/exec)";

let storage: MemoryStorage;
let service: FakeScriptService;
let warn: ReturnType<typeof vi.spyOn>;
let retried: Promise<void> | undefined;
const statusLine = { textContent: "" };

/** "kind:id" for every entry. */
const queueShape = (): string[] => readQueue().map((entry) => `${entry.kind}:${entry.noteId}`);
const stored = (id: string): NoteRecord | undefined => readNotes().find((candidate) => candidate.id === id);
const emitted = (event: string): unknown[] => emitEvent.mock.calls.filter(([name]) => name === event).map(([, payload]) => payload);

beforeEach(() => {
  vi.useFakeTimers();
  storage = installStorage();
  invokeCommand.mockReset();
  emitEvent.mockReset().mockResolvedValue(undefined);
  service = new FakeScriptService();
  storage.setItem(WEB_APP_URL_KEY, URL);
  storage.setItem(API_TOKEN_KEY, TOKEN);
  initContext("main", DEFAULT_CATEGORIES.map((entry) => ({ ...entry })));
  statusLine.textContent = "Ctrl+Enter로 저장";
  vi.stubGlobal("document", { getElementById: (id: string) => (id === "statusText" ? statusLine : null) });
  drawSyncReports();
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
  retried = undefined;
  drainWith(() => (retried = drainQueue()));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("queue drain", () => {
  it("a note created, edited and deleted before the first pass: the note as it stands goes, and the service's id reaches every entry", async () => {
    writeNotes([note("local-1", { content: "edited", archived: true, sortOrder: -5, updatedAt: "2026-02-02T00:00:00.000Z" })]);
    writeQueue([
      newOperation("create", "local-1"),
      newOperation("update", "local-1", ["content"]),
      newOperation("delete", "local-1"),
    ]);
    service.fail("update_google_note", SEND_FAILURE);

    await drainQueue();
    expect(service.argsOf("save_to_google")[0]).toMatchObject({ url: URL, token: TOKEN, content: "edited", imageRefs: [] });
    expect(stored("local-1")).toBeUndefined();
    expect(stored("note-1")).toMatchObject({
      revision: 1,
      content: "edited",
      archived: true,
      sortOrder: -5,
      updatedAt: "2026-02-02T00:00:00.000Z",
    });
    expect(queueShape()).toEqual(["update:note-1", "delete:note-1"]);
    // An editor opened on the note before finds it under the service's id.
    expect(currentNoteId("local-1")).toBe("note-1");

    await drainQueue();
    expect(service.commands()).toEqual(["save_to_google", "update_google_note", "update_google_note", "delete_google_note"]);
    expect(service.argsOf("update_google_note")[1]).toMatchObject({ id: "note-1", revision: 1, content: "edited" });
    expect(queueShape()).toEqual([]);
    expect(service.find("note-1")).toMatchObject({ content: "edited", archived: true, revision: 2 });
    expect(stored("note-1")).toMatchObject({ revision: 2, content: "edited", archived: true });
  });

  it("what the service took is in a local backup before the next entry goes", async () => {
    writeNotes([note("local-1", { content: "new" }), note("b")]);
    service.add({ id: "b" });
    writeQueue([newOperation("create", "local-1"), newOperation("update", "b", ["content"])]);
    await drainQueue();
    const calls = invokeCommand.mock.calls.filter(([name]) => name === "save_local_backup" || name.includes("google"));
    const created = calls.findIndex(([name]) => name === "save_to_google");
    const updated = calls.findIndex(([name]) => name === "update_google_note");
    const between = calls.slice(created + 1, updated);
    expect(between.map(([name]) => name)).toEqual(["save_local_backup"]);
    const { payload } = between[0][1] as { payload: any };
    expect(payload.notes.map((kept: NoteRecord) => kept.id)).toEqual(["note-1", "b"]);
    expect(payload.pageState.queue).toMatchObject([{ kind: "update", noteId: "b" }]);
    expect(payload.pageState.sentCreates).toEqual([]);
  });

  it("a create whose note went to the trash meanwhile gets a delete under the service's id, at the end", async () => {
    service.add({ id: "b" });
    writeNotes([note("local-1", { archived: true }), note("b")]);
    writeQueue([newOperation("create", "local-1"), newOperation("update", "b", ["content"])]);
    await drainQueue();
    expect(service.commands()).toEqual(["save_to_google", "update_google_note", "delete_google_note"]);
    expect(service.argsOf("delete_google_note")[0]).toMatchObject({ id: "note-1" });
    expect(service.find("note-1")?.archived).toBe(true);
  });

  it("a create whose note left the store on its way, with no purge of it here: the note comes back under the service's id", async () => {
    writeNotes([note("local-1", { content: "mine" }), note("b")]);
    writeQueue([newOperation("create", "local-1"), newOperation("update", "b", ["content"])]);
    service.add({ id: "b" });
    const release = service.hold("save_to_google");
    const pass = drainQueue();
    await vi.waitFor(() => expect(service.commands()).toEqual(["save_to_google"]));
    writeNotes(readNotes().filter((kept) => kept.id !== "local-1"));
    release();
    await pass;
    expect(readNotes().map((kept) => [kept.id, kept.content])).toEqual([["note-1", "mine"], ["b", "b"]]);
    expect(service.commands()).toEqual(["save_to_google", "update_google_note"]);
    expect(service.notes.map((kept) => kept.id)).toEqual(["b", "note-1"]);
  });

  it("a create or an update whose note is no longer stored sends nothing and leaves the queue", async () => {
    writeNotes([note("b")]);
    writeQueue([newOperation("create", "local-1"), newOperation("update", "gone", ["content"])]);
    await drainQueue();
    expect(service.commands()).toEqual([]);
    expect(queueShape()).toEqual([]);
  });

  it("a create whose note was purged while it was on its way: the service's copy is purged too", async () => {
    writeNotes([note("local-1", { archived: true }), note("local-2")]);
    writeQueue([newOperation("create", "local-1"), newOperation("delete", "local-1"), newOperation("create", "local-2")]);
    const release = service.hold("save_to_google");
    const pass = drainQueue();
    await vi.waitFor(() => expect(service.commands()).toEqual(["save_to_google"]));
    // The trash's purge: the note and every entry of it leave; a "local-" id is not sent.
    await purgeNotes(["local-1"]);
    expect(service.commands()).toEqual(["save_to_google"]);
    writeNotes(readNotes().filter((kept) => kept.id !== "local-1"));
    writeQueue(readQueue().filter((entry) => entry.noteId !== "local-1"));
    release();
    await pass;
    expect(service.commands()).toEqual(["save_to_google", "purge_google_notes", "save_to_google"]);
    expect(service.argsOf("purge_google_notes")[0]).toMatchObject({ ids: ["note-1"] });
    expect(service.notes.map((kept) => kept.content)).toEqual(["local-2"]);
    expect(queueShape()).toEqual([]);
  });

  it("a saved note the service answers with fields of the wrong type is stored with their defaults, and its edit goes out", async () => {
    const answer = invokeCommand.getMockImplementation()!;
    invokeCommand.mockImplementation(async (name, args) => {
      const reply = await answer(name, args);
      return name === "save_to_google" ? { ...(reply as object), tags: null, pinned: null, content: 7 } : reply;
    });
    writeNotes([note("local-1", { content: "mine" })]);
    writeQueue([newOperation("create", "local-1")]);
    await drainQueue();
    expect(stored("note-1")).toMatchObject({ tags: "", pinned: false, content: "" });
    writeNotes(readNotes().map((kept) => ({ ...kept, content: "edited" })));
    writeQueue([...readQueue(), newOperation("update", "note-1", ["content"])]);
    await drainQueue();
    expect(service.argsOf("update_google_note")[0]).toMatchObject({ id: "note-1", tags: "", pinned: false, content: "edited" });
    expect(queueShape()).toEqual([]);
  });

  it("a purge the service does not take is tried again at the head of the next pass", async () => {
    writeNotes([note("b")]);
    writeQueue([newOperation("update", "b", ["content"])]);
    service.add({ id: "b" });
    service.add({ id: "note-9" });
    writeServicePurges(["note-9"]);
    service.fail("purge_google_notes", SEND_FAILURE);
    await drainQueue();
    expect(service.commands()).toEqual(["purge_google_notes"]);
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(SEND_FAILURE);
    expect(queueShape()).toEqual(["update:b"]);
    await vi.advanceTimersByTimeAsync(30_000);
    await retried;
    expect(service.commands()).toEqual(["purge_google_notes", "purge_google_notes", "update_google_note"]);
    expect(service.find("note-9")).toBeUndefined();
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
  });

  it("an update the service refuses as stale is dropped and the next entry goes at once", async () => {
    service.add({ id: "a", revision: 3, content: "theirs" });
    storage.setItem(LAST_ERROR_KEY, "earlier failure");
    writeNotes([note("a", { content: "mine" }), note("local-2")]);
    writeQueue([newOperation("update", "a", ["content"]), newOperation("create", "local-2")]);
    await drainQueue();
    expect(warn).toHaveBeenCalledWith("PlumQuill stale update skipped: a");
    expect(service.commands()).toEqual(["update_google_note", "save_to_google"]);
    expect(queueShape()).toEqual([]);
    expect(stored("a")?.content).toBe("mine");
    expect(statusLine.textContent).toBe("Ctrl+Enter로 저장");
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
    expect(emitted("notes-local-changed")).toHaveLength(2);
  });

  it("changes of a note another device removed are set aside with it, named, and the rest goes on", async () => {
    // The service holds neither "gone" nor "gone-too"; their edit, restore and delete can never go.
    writeNotes([note("gone", { content: "회의 메모 고침" }), note("gone-too", { content: "복원" }), note("local-3"), note("b")]);
    service.add({ id: "b" });
    writeQueue([
      newOperation("update", "gone", ["content"]),
      newOperation("restore", "gone-too"),
      newOperation("delete", "gone"),
      newOperation("create", "local-3"),
    ]);
    await drainQueue();
    expect(service.commands()).toEqual(["update_google_note", "restore_google_note", "delete_google_note", "save_to_google"]);
    expect(queueShape()).toEqual([]);
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
    expect(setAsideNotice()).toBe("동기화 보류 · ‘복원’ 메모는 서비스에 없어 이 컴퓨터에만 남겨 두었습니다 (외 1건) · 메모를 찾을 수 없습니다.");
    // The service's list lacks them: a refresh keeps them all the same, the user's text with them.
    vi.stubGlobal("navigator", { onLine: true });
    await refreshFromLegacy();
    expect(readNotes().map((kept) => [kept.id, kept.content])).toEqual([
      ["b", ""],
      ["note-1", "local-3"],
      ["gone", "회의 메모 고침"],
      ["gone-too", "복원"],
    ]);
    // Once purged here the notice goes with the notes.
    writeNotes(readNotes().filter((kept) => !kept.id.startsWith("gone")));
    expect(setAsideNotice()).toBe("");
  });

  it("a failure holds the entry at the head, tells every window and tries again 30 s later", async () => {
    writeNotes([note("local-1"), note("local-2")]);
    writeQueue([newOperation("create", "local-1"), newOperation("create", "local-2")]);
    service.fail("save_to_google", SEND_FAILURE);

    await drainQueue();
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(SEND_FAILURE);
    expect(statusLine.textContent).toBe(texts.syncRetryScheduled());
    expect(emitted("sync-diagnostic")).toEqual([SEND_FAILURE]);
    expect(warn).toHaveBeenCalledWith("PlumQuill background sync failed", SEND_FAILURE);
    expect(queueShape()).toEqual(["create:local-1", "create:local-2"]);

    await vi.advanceTimersByTimeAsync(29_999);
    expect(retried).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await retried;
    // The create whose answer did not come is looked for at the service before it goes again.
    expect(service.commands()).toEqual(["save_to_google", "get_google_notes", "save_to_google", "save_to_google"]);
    expect(queueShape()).toEqual([]);
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
    // A later success leaves the status line as the failure set it.
    expect(statusLine.textContent).toBe(texts.syncRetryScheduled());
  });

  it("a failed emit of the diagnostic changes nothing of the failure", async () => {
    emitEvent.mockRejectedValue("bridge gone");
    writeNotes([note("local-1")]);
    writeQueue([newOperation("create", "local-1")]);
    service.fail("save_to_google", new Error("offline"));
    await drainQueue();
    expect(storage.getItem(LAST_ERROR_KEY)).toBe("offline");
    expect(queueShape()).toEqual(["create:local-1"]);
  });

  it.each([
    { kind: "create", command: "save_to_google", entry: () => newOperation("create", "local-1") },
    { kind: "delete", command: "delete_google_note", entry: () => newOperation("delete", "a") },
    { kind: "restore", command: "restore_google_note", entry: () => newOperation("restore", "a") },
  ])("a $kind refused with the stale words fails the pass like any other error", async ({ command, entry }) => {
    service.add({ id: "a" });
    writeNotes([note("a"), note("local-1")]);
    writeQueue([entry()]);
    service.fail(command, STALE_TEXT);
    await drainQueue();
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(STALE_TEXT);
    expect(readQueue()).toHaveLength(1);
  });

  it.each([
    { name: "a reply without a note", command: "save_to_google", reply: null },
    { name: "a stored note without an id", command: "save_to_google", reply: { revision: 1 } },
    { name: "an update reply without a revision", command: "update_google_note", reply: { id: "a" } },
    { name: "an update reply with a revision in words", command: "update_google_note", reply: { id: "a", revision: "2" } },
  ])("$name fails the entry", async ({ command, reply }) => {
    service.add({ id: "a" });
    writeNotes([note("a"), note("local-1")]);
    writeQueue([command === "save_to_google" ? newOperation("create", "local-1") : newOperation("update", "a", ["content"])]);
    const answer = invokeCommand.getMockImplementation()!;
    let answered = false;
    invokeCommand.mockImplementation(async (name, args) => (name === command && !answered ? ((answered = true), reply) : answer(name, args)));
    await drainQueue();
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(texts.serviceNoteMissing());
    expect(readQueue()).toHaveLength(1);
    expect(readNotes().map((kept) => kept.id)).toEqual(["a", "local-1"]);
  });

  it("deletes and restores of never-sent notes are not sent and count as done; the notes then go as creates", async () => {
    storage.setItem(LAST_ERROR_KEY, "earlier failure");
    writeNotes([note("local-1", { archived: true }), note("local-2")]);
    writeQueue([newOperation("delete", "local-1"), newOperation("restore", "local-2")]);
    await drainQueue();
    // The note in the trash goes to the service's trash.
    expect(service.commands()).toEqual(["save_to_google", "save_to_google", "delete_google_note"]);
    expect(queueShape()).toEqual([]);
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
  });

  it("an update of a never-sent note whose create is gone is sent like any other", async () => {
    writeNotes([note("local-1")]);
    writeQueue([newOperation("update", "local-1", ["content"])]);
    await drainQueue();
    expect(service.argsOf("update_google_note")[0]).toMatchObject({ id: "local-1" });
  });

  it("a restore lays the service's note over the stored one", async () => {
    service.add({ id: "a", archived: true, content: "theirs", revision: 4 });
    writeNotes([note("a", { archived: true, content: "mine" })]);
    writeQueue([newOperation("restore", "a")]);
    await drainQueue();
    expect(stored("a")).toMatchObject({ archived: false, content: "theirs", revision: 4 });
  });

  it("a restore with a delete of the note queued behind it keeps the note in the trash", async () => {
    service.add({ id: "a", archived: true, content: "theirs" });
    writeNotes([note("a", { archived: true, content: "mine" })]);
    writeQueue([newOperation("restore", "a"), newOperation("delete", "a")]);
    await drainQueue();
    expect(service.commands()).toEqual(["restore_google_note", "delete_google_note"]);
    expect(stored("a")).toMatchObject({ archived: true, content: "mine" });
  });

  it("an empty queue sends nothing and leaves the last error", async () => {
    storage.setItem(LAST_ERROR_KEY, "earlier failure");
    await drainQueue();
    expect(service.commands()).toEqual([]);
    expect(emitEvent).not.toHaveBeenCalled();
    expect(storage.getItem(LAST_ERROR_KEY)).toBe("earlier failure");
  });

  it.each([
    { name: "no web-app URL", setUp: () => storage.removeItem(WEB_APP_URL_KEY) },
    { name: "no token", setUp: () => storage.setItem(API_TOKEN_KEY, "") },
    { name: "a window other than main", setUp: () => initContext("viewer", []) },
  ])("$name: nothing is sent, shown or retried", async ({ setUp }) => {
    setUp();
    writeQueue([newOperation("create", "local-1")]);
    await drainQueue();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(service.commands()).toEqual([]);
    expect(queueShape()).toEqual(["create:local-1"]);
    expect(statusLine.textContent).toBe("Ctrl+Enter로 저장");
  });

  it("a start while a pass runs is ignored; entries queued meanwhile go with that pass", async () => {
    writeNotes([note("local-1")]);
    writeQueue([newOperation("create", "local-1")]);
    const release = service.hold("save_to_google");
    const first = drainQueue();
    await drainQueue();
    writeNotes([note("local-2"), ...readNotes()]);
    writeQueue([...readQueue(), newOperation("create", "local-2")]);
    release();
    await first;
    expect(service.commands()).toEqual(["save_to_google", "save_to_google"]);
    expect(queueShape()).toEqual([]);
  });

  it("an update replaced while it was being sent: the newer one stays and goes on the new revision", async () => {
    service.add({ id: "a", content: "v0" });
    writeNotes([note("a", { content: "v1" })]);
    writeQueue([newOperation("update", "a", ["content"])]);
    const release = service.hold("update_google_note");
    const pass = drainQueue();
    writeQueue([...readQueue(), newOperation("update", "a", ["content"])]);
    writeNotes([note("a", { content: "v2" })]);
    release();
    await pass;
    expect(service.argsOf("update_google_note").map((args) => [args.content, args.revision])).toEqual([
      ["v1", 1],
      ["v2", 2],
    ]);
    expect(service.find("a")).toMatchObject({ content: "v2", revision: 3 });
    expect(stored("a")).toMatchObject({ content: "v2", revision: 3 });
    expect(queueShape()).toEqual([]);
  });

  it("an update reply with an empty reference list empties the stored references", async () => {
    const ref = { localId: "i1", driveFileId: "drive-1", mimeType: "image/png", name: "i1.png", kind: "image", size: 3 };
    service.add({ id: "a" });
    writeNotes([note("a", { imageIds: ["i1"], imageRefs: [ref] })]);
    writeQueue([newOperation("update", "a", ["content"])]);
    invokeCommand.mockResolvedValueOnce({ id: "a", revision: 2, imageRefs: [] });
    await drainQueue();
    expect(stored("a")).toMatchObject({ revision: 2, imageRefs: [], imageIds: ["i1"] });
  });
});

describe("notes saved before the script service was set up, which queued nothing", () => {
  it("go as creates, oldest first, behind what was queued; one in the trash is then deleted there", async () => {
    service.add({ id: "a", content: "theirs" });
    writeNotes([note("local-3"), note("a", { content: "mine" }), note("local-2", { archived: true }), note("local-1")]);
    writeQueue([newOperation("update", "a", ["content"])]);
    await drainQueue();
    expect(service.commands()).toEqual(["update_google_note", "save_to_google", "save_to_google", "save_to_google", "delete_google_note"]);
    expect(service.argsOf("save_to_google").map((args) => args.content)).toEqual(["local-1", "local-2", "local-3"]);
    expect(readNotes().map((kept) => [kept.content, kept.id.startsWith("local-"), kept.archived])).toEqual([
      ["local-3", false, false],
      ["mine", false, false],
      ["local-2", false, true],
      ["local-1", false, false],
    ]);
    expect(queueShape()).toEqual([]);
  });

  it("a note the queue names, or whose change was set aside, gets no create of its own", async () => {
    writeNotes([note("local-1"), note("local-2")]);
    writeQueue([newOperation("create", "local-1")]);
    writeSetAside([{ noteId: "local-2", kind: "update", content: "local-2", error: "메모를 찾을 수 없습니다" }]);
    await drainQueue();
    expect(service.argsOf("save_to_google").map((args) => args.content)).toEqual(["local-1"]);
    expect(stored("local-2")).toBeDefined();
  });

  it("go fifty at a time, so that their queue fits beside a full store, until every one is sent", async () => {
    writeNotes(Array.from({ length: 120 }, (_, i) => note(`local-${119 - i}`)));
    const queued: number[] = [];
    const write = storage.setItem.bind(storage);
    vi.spyOn(storage, "setItem").mockImplementation((key, value) => {
      if (key === QUEUE_KEY) queued.push((JSON.parse(value) as unknown[]).length);
      write(key, value);
    });
    await drainQueue();
    expect(Math.max(...queued)).toBe(50);
    expect(service.argsOf("save_to_google").map((args) => args.content)).toEqual(Array.from({ length: 120 }, (_, i) => `local-${i}`));
    expect(readNotes().filter((kept) => kept.id.startsWith("local-"))).toEqual([]);
  });

  it("a store too full for their queue fails the pass and says so; nothing is lost", async () => {
    writeNotes([note("local-1")]);
    const write = storage.setItem.bind(storage);
    vi.spyOn(storage, "setItem").mockImplementation((key, value) => {
      if (key === QUEUE_KEY) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      write(key, value);
    });
    await drainQueue();
    expect(service.commands()).toEqual([]);
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(texts.notesDoNotFit());
    expect(stored("local-1")).toBeDefined();
  });
});

describe("a create whose answer was lost", () => {
  /** The next call of `command` is done at the service, but its answer never arrives. */
  function loseAnswer(command: string): void {
    const answer = invokeCommand.getMockImplementation()!;
    let lost = false;
    invokeCommand.mockImplementation(async (name, args) => {
      const reply = await answer(name, args);
      if (name === command && !lost) {
        lost = true;
        throw SEND_FAILURE;
      }
      return reply;
    });
  }

  it("is recorded in a backup before it goes, and the record leaves with its answer", async () => {
    writeNotes([note("local-1", { content: "hello" })]);
    writeQueue([newOperation("create", "local-1")]);
    await drainQueue();
    const calls = invokeCommand.mock.calls.filter(([name]) => name === "save_local_backup" || name === "save_to_google");
    const sentAt = calls.findIndex(([name]) => name === "save_to_google");
    const before = calls[sentAt - 1][1] as { payload: any };
    expect(before.payload.pageState.sentCreates).toMatchObject([{ noteId: "local-1", content: "hello", category: "미분류" }]);
    expect((calls[sentAt + 1][1] as { payload: any }).payload.pageState.sentCreates).toEqual([]);
    expect(readPageState().sentCreates).toEqual([]);
  });

  it("takes the service's copy on the next attempt instead of making a second", async () => {
    writeNotes([note("local-1", { content: "hello" })]);
    const create = newOperation("create", "local-1");
    writeQueue([create, newOperation("update", "local-1", ["content"])]);
    loseAnswer("save_to_google");
    await drainQueue();
    expect(service.notes.map((kept) => kept.content)).toEqual(["hello"]);
    expect(queueShape()).toEqual(["create:local-1", "update:local-1"]);
    // A refresh meanwhile leaves the service's copy to the drain: it is this note.
    vi.stubGlobal("navigator", { onLine: true });
    await refreshFromLegacy();
    expect(readNotes().map((kept) => kept.id)).toEqual(["local-1"]);
    patchNote("local-1", { content: "hello again" });

    await drainQueue();
    expect(service.commands()).toEqual(["save_to_google", "get_google_notes", "get_google_notes", "update_google_note"]);
    expect(service.notes.map((kept) => [kept.id, kept.content])).toEqual([["note-1", "hello again"]]);
    expect(readNotes().map((kept) => [kept.id, kept.content])).toEqual([["note-1", "hello again"]]);
    expect(queueShape()).toEqual([]);
    expect(currentNoteId("local-1")).toBe("note-1");
  });

  it("sends it again when the service's list has no such note", async () => {
    writeNotes([note("local-1", { content: "hello" })]);
    writeQueue([newOperation("create", "local-1")]);
    service.fail("save_to_google", SEND_FAILURE);
    await drainQueue();
    await drainQueue();
    expect(service.commands()).toEqual(["save_to_google", "get_google_notes", "save_to_google"]);
    expect(service.notes.map((kept) => kept.content)).toEqual(["hello"]);
  });

  it("does not take a note of the same text the store holds already, nor one made long before", async () => {
    service.add({ id: "old", content: "hello", createdAt: "2020-01-01T00:00:00.000Z" } as never);
    service.add({ id: "mine", content: "hello", createdAt: new Date().toISOString() } as never);
    writeNotes([note("mine", { content: "hello" }), note("local-1", { content: "hello" })]);
    writeQueue([newOperation("create", "local-1")]);
    service.fail("save_to_google", SEND_FAILURE);
    await drainQueue();
    await drainQueue();
    expect(service.commands()).toEqual(["save_to_google", "get_google_notes", "save_to_google"]);
    expect(readNotes().map((kept) => kept.id)).toEqual(["mine", "note-1"]);
  });

  it("after a kill: the record comes back with the backup, and the restart looks first", async () => {
    writeNotes([note("local-1", { content: "hello" })]);
    writeQueue([newOperation("create", "local-1")]);
    const answer = invokeCommand.getMockImplementation()!;
    let backup: any;
    // The program dies as the create is answered: local storage never took anything after the
    // backup written before it went.
    invokeCommand.mockImplementation(async (name, args) => {
      if (name === "save_local_backup" && !backup) backup = structuredClone((args as { payload: unknown }).payload);
      if (name === "save_to_google") {
        await answer(name, args);
        throw "killed";
      }
      return answer(name, args);
    });
    await drainQueue();
    storage.clear();
    storage.setItem(WEB_APP_URL_KEY, URL);
    storage.setItem(API_TOKEN_KEY, TOKEN);
    invokeCommand.mockImplementation(async (name, args) => (name === "load_local_backup" ? backup : answer(name, args)));
    await restoreFromLocalBackup();
    expect(readQueue()).toHaveLength(1);
    await drainQueue();
    expect(service.notes.map((kept) => [kept.id, kept.content])).toEqual([["note-1", "hello"]]);
    expect(readNotes().map((kept) => kept.id)).toEqual(["note-1"]);
    expect(queueShape()).toEqual([]);
  });
});

describe("attachment uploads before a create or an update", () => {
  const bytes = (text: string) => Buffer.from(text).toString("base64");

  it("an attachment whose bytes are gone is dropped from the note and the request", async () => {
    service.attachments.set("i2", { mimeType: "image/png", dataBase64: bytes("png") });
    const withFiles = note("local-1", { imageIds: ["i1", "i2"] });
    writeNotes([withFiles]);
    writeQueue([newOperation("create", withFiles.id), newOperation("update", withFiles.id, ["attachments"])]);
    await drainQueue();
    expect(warn).toHaveBeenCalledWith("PlumQuill missing local attachment skipped: i1");
    expect(service.commands()).toEqual(["upload_google_image", "save_to_google", "update_google_note"]);
    const sentRefs = service.argsOf("update_google_note")[0].imageRefs as { localId: string }[];
    expect(sentRefs.map((ref) => ref.localId)).toEqual(["i2"]);
    expect(stored("note-1")?.imageIds).toEqual(["i2"]);
  });

  it("a failed upload stores nothing, and the next attempt uploads every attachment again", async () => {
    service.attachments.set("i1", { mimeType: "image/png", dataBase64: bytes("one") });
    service.attachments.set("i2", { mimeType: "image/png", dataBase64: bytes("two") });
    const withFiles = note("local-1", { imageIds: ["i1", "i2"] });
    writeNotes([withFiles]);
    writeQueue([newOperation("create", withFiles.id)]);
    service.fail("upload_google_image", "사진 업로드 실패: error sending request", 1);

    await drainQueue();
    expect(storage.getItem(LAST_ERROR_KEY)).toBe("사진 업로드 실패: error sending request");
    expect(stored("local-1")).toMatchObject({ imageIds: ["i1", "i2"], imageRefs: [] });

    await drainQueue();
    expect(service.argsOf("upload_google_image").map((args) => args.localId)).toEqual(["i1", "i2", "i1", "i2"]);
    expect(stored("note-1")?.imageRefs.map((ref) => ref.localId)).toEqual(["i1", "i2"]);
  });

  it.each([
    {
      name: "a file without a name or type",
      meta: { kind: "file", name: "", mimeType: "", size: 0 },
      stored: "",
      sent: ["upload_google_file", "application/octet-stream", "plumquill-x.jpg"],
    },
    {
      name: "a file of the bytes' png type",
      meta: { kind: "file", name: "", mimeType: "", size: 0 },
      stored: "image/png",
      sent: ["upload_google_file", "image/png", "plumquill-x.png"],
    },
    { name: "a picture without details, gif bytes", meta: undefined, stored: "image/gif", sent: ["upload_google_image", "image/gif", "plumquill-x.gif"] },
    {
      name: "a picture with its own name and type",
      meta: { kind: "image", name: "고양이.webp", mimeType: "image/webp", size: 0 },
      stored: "image/png",
      sent: ["upload_google_image", "image/webp", "고양이.webp"],
    },
    {
      name: "a named file",
      meta: { kind: "file", name: "보고서.pdf", mimeType: "application/pdf", size: 0 },
      stored: "",
      sent: ["upload_google_file", "application/pdf", "보고서.pdf"],
    },
  ])("naming: $name", async ({ meta, stored: storedType, sent }) => {
    service.attachments.set("x", { mimeType: storedType, dataBase64: bytes("bytes") });
    const withFile = note("local-1", { imageIds: ["x"], attachmentMeta: meta ? { x: meta as never } : {} });
    writeNotes([withFile]);
    writeQueue([newOperation("create", withFile.id)]);
    await drainQueue();
    const [command] = service.commands();
    const args = service.argsOf(command)[0];
    expect([command, args.mimeType, args.name]).toEqual(sent);
    expect(args.dataBase64).toBe(bytes("bytes"));
  });

  it.each([
    { name: "the service's size when it gives one", reported: 9, metaSize: 7, expected: 9 },
    { name: "else the stored size", reported: 0, metaSize: 7, expected: 7 },
    { name: "else the byte length", reported: 0, metaSize: 0, expected: 5 },
  ])("size: $name; the kind is always the note's", async ({ reported, metaSize, expected }) => {
    service.uploadSize = reported;
    service.attachments.set("x", { mimeType: "application/pdf", dataBase64: bytes("12345") });
    const withFile = note("local-1", { imageIds: ["x"], attachmentMeta: { x: { kind: "file", name: "a.pdf", mimeType: "", size: metaSize } } });
    writeNotes([withFile]);
    writeQueue([newOperation("create", withFile.id)]);
    await drainQueue();
    expect(stored("note-1")?.imageRefs[0]).toMatchObject({ localId: "x", kind: "file", size: expected });
  });
});
