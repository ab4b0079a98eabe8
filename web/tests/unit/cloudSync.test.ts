// The full synchronisation against the backend and Drive stand-ins: each scenario names what
// it protects.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, invokeCommand, setWindowLabel } from "./shellMock";
import { backend, buildSettings, drive, inWindow, leaveWindow, requestLimits, signedIn, startStandins, stopStandins } from "./cloudStandins";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("@plumquill/build-settings", async () => (await import("./cloudStandins")).buildSettings);

const { CATEGORIES_KEY } = await import("../../src/store/categories");
const { readNotes, storeRevision, writeNotes } = await import("../../src/store/notes");
const { newOperation, readQueue, writeQueue } = await import("../../src/store/queue");
const { CLOUD_SESSION_KEY } = await import("../../src/sync/cloud/session");
const { runCloudSync } = await import("../../src/sync/cloud/cloudSync");
const { LAST_ERROR_KEY } = await import("../../src/sync/lastError");
const { acquireSyncLease, releaseSyncLease, leaseOwnerId, SYNC_LEASE_KEY } = await import("../../src/sync/cloud/lease");
const { CATEGORY_DIRTY_KEY, MIGRATION_BACKUP_KEY, saveMigrationBackup } = await import("../../src/sync/cloud/localState");
const { PURGED_IDS_KEY } = await import("../../src/store/trash");
const { PURGED_FILES_KEY } = await import("../../src/sync/cloud/attachments");
const { cloudDriver } = await import("../../src/sync/cloud");

beforeAll(startStandins);
afterAll(stopStandins);

let storage: MemoryStorage;
beforeEach(async () => {
  inWindow("main");
  storage = await signedIn();
});
afterEach(() => {
  leaveWindow();
  invokeCommand.mockClear();
});

const T0 = "2024-05-01T10:00:00.000Z";
const note = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  content: id,
  category: "미분류",
  archived: false,
  revision: 1,
  updatedAt: T0,
  imageIds: [],
  imageRefs: [],
  ...fields,
});

/** Notes saved here, each with its create queued, as the composer does. */
function saveLocally(...notes: ReturnType<typeof note>[]): void {
  writeNotes([...readNotes(), ...notes]);
  for (const saved of notes) writeQueue([...readQueue(), newOperation("create", saved.id)]);
}

async function remote(): Promise<Record<string, any>> {
  const [file] = (await drive.files()).filter((entry) => entry.name === "plumquill-data.json");
  return JSON.parse(file.content);
}

const contents = (notes: { content: string }[]) => notes.map((n) => n.content);
const emitted = (event: string) => emitEvent.mock.calls.filter(([name]) => name === event).map(([, payload]) => payload);

describe("when a pass runs at all", () => {
  it.each([
    { name: "in a board window", prepare: () => setWindowLabel("board") },
    { name: "in a post-it window", prepare: () => setWindowLabel("category-2") },
    { name: "without a login", prepare: () => storage.removeItem(CLOUD_SESSION_KEY) },
    { name: "offline", prepare: () => vi.stubGlobal("navigator", { onLine: false }) },
  ])("gives false $name and leaves the last error alone", async ({ prepare }) => {
    storage.setItem(LAST_ERROR_KEY, "earlier");
    prepare();
    const before = (await backend.requests()).length;
    expect(await runCloudSync()).toBe(false);
    expect(storage.getItem(LAST_ERROR_KEY)).toBe("earlier");
    expect(await backend.requests()).toHaveLength(before);
    expect(await drive.requests()).toHaveLength(0);
  });

  it("runs in the viewer", async () => {
    setWindowLabel("viewer");
    expect(await runCloudSync()).toBe(true);
  });
});

describe("a pass", () => {
  it("creates the data file on the first connection, merges the queued notes in and clears what it sent", async () => {
    saveLocally(note("a"), note("b"));
    storage.setItem(LAST_ERROR_KEY, "earlier");
    expect(await runCloudSync()).toBe(true);
    const data = await remote();
    expect(data.syncVersion).toBe(1);
    expect(contents(data.notes)).toEqual(["a", "b"]);
    expect(readQueue()).toEqual([]);
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
    expect(emitted("notes-local-changed")).toHaveLength(1);
    expect(await backend.requests("function-mutationTicket")).toHaveLength(1);
  });

  it("costs one metadata request when nothing changed anywhere", async () => {
    saveLocally(note("a"));
    await runCloudSync();
    const before = (await drive.requests()).length;
    emitEvent.mockClear();
    expect(await runCloudSync()).toBe(true);
    expect((await drive.requests()).slice(before).map((request) => request.route)).toEqual(["get"]);
    expect(emitted("notes-local-changed")).toEqual([]);
  });

  it("takes another device's change, and a note it purged into the trash here, never back to Drive", async () => {
    saveLocally(note("a"), note("b"));
    await runCloudSync();
    const data = await remote();
    const [file] = await drive.files();
    await drive.write(file.id, { ...data, notes: [{ ...data.notes[1], content: "b from phone", revision: 2 }] });
    expect(await runCloudSync()).toBe(true);
    expect(readNotes().map((n) => [n.content, n.archived])).toEqual([["b from phone", false], ["a", true]]);
    expect(emitted("notes-local-changed").at(-1)).toEqual({ notes: readNotes(), revision: storeRevision() });
    expect(await runCloudSync({ waitForLease: true, interactive: true })).toBe(true);
    const after = await remote();
    expect([contents(after.notes), contents(after.trash)]).toEqual([["b from phone"], []]);
  });

  it("takes a note Drive never had to Drive, queued or not, when interactive or in the background", async () => {
    saveLocally(note("a"));
    await runCloudSync();
    writeNotes([...readNotes(), note("never queued")]);
    expect(await runCloudSync()).toBe(true);
    expect(contents((await remote()).notes)).toEqual(["a", "never queued"]);
    writeNotes([...readNotes(), note("stray")]);
    expect(await runCloudSync({ waitForLease: true, interactive: true })).toBe(true);
    expect(contents(readNotes())).toEqual(["a", "never queued", "stray"]);
    expect(contents((await remote()).notes)).toEqual(["a", "never queued", "stray"]);
  });

  it("leaves a data file of a newer format as it is, and every note here", async () => {
    saveLocally(note("a"));
    await runCloudSync();
    const [file] = await drive.files();
    const newer = { ...(await remote()), formatVersion: 2, labels: ["x"] };
    await drive.write(file.id, newer);
    saveLocally(note("b"));
    expect(await runCloudSync({ waitForLease: true, interactive: true })).toBe(false);
    expect(storage.getItem(LAST_ERROR_KEY)).toMatch(/더 새로운 버전의 토반-릴/);
    expect(await remote()).toEqual(newer);
    expect(contents(readNotes())).toEqual(["a", "b"]);
    expect(readQueue()).toHaveLength(1);
  });

  it("does not resurrect a note purged here while it synchronised", async () => {
    saveLocally(note("keep"), note("gone"));
    await runCloudSync();
    writeNotes(readNotes().filter((n) => n.id !== "gone"));
    storage.setItem(PURGED_IDS_KEY, JSON.stringify(["gone"]));
    expect(await runCloudSync()).toBe(true);
    expect(contents((await remote()).notes)).toEqual(["keep"]);
    expect(JSON.parse(storage.getItem(PURGED_IDS_KEY)!)).toEqual([]);
  });

  it("deletes the Drive files of a purged note's attachments once the purge reached Drive, keeping those another note shows", async () => {
    const [own, shared] = [await drive.create("plumquill-attachment-own", "own"), await drive.create("plumquill-attachment-shared", "shared")];
    const ref = (localId: string, driveFileId: string) => ({ localId, driveFileId, mimeType: "image/png", name: localId, kind: "image", size: 3, appData: true });
    saveLocally(
      note("purged", { archived: true, imageIds: ["own", "shared"], imageRefs: [ref("own", own.id), ref("shared", shared.id)] }),
      note("kept", { imageIds: ["shared"], imageRefs: [ref("shared", shared.id)] }),
    );
    expect(await runCloudSync()).toBe(true);
    // The trash's purge, as the trash panel makes it.
    await cloudDriver.purgeNotes(["purged"]);
    writeNotes(readNotes().filter((entry) => entry.id !== "purged"));
    expect(await runCloudSync()).toBe(true);
    const names = (await drive.files()).map((file) => file.name);
    expect(names).not.toContain("plumquill-attachment-own");
    expect(names).toContain("plumquill-attachment-shared");
    expect(storage.getItem(PURGED_FILES_KEY)).toBeNull();
  });

  it("keeps a purged note's Drive file noted while Drive refuses to delete it", async () => {
    const own = await drive.create("plumquill-attachment-own", "own");
    const ref = { localId: "own", driveFileId: own.id, mimeType: "image/png", name: "own", kind: "image", size: 3, appData: true };
    saveLocally(note("purged", { archived: true, imageIds: ["own"], imageRefs: [ref] }));
    expect(await runCloudSync()).toBe(true);
    await cloudDriver.purgeNotes(["purged"]);
    writeNotes([]);
    await drive.rules({ route: "delete", reply: { status: 503, json: { error: { code: 503, message: "Backend Error" } } } });
    expect(await runCloudSync()).toBe(true);
    expect(JSON.parse(storage.getItem(PURGED_FILES_KEY)!)).toEqual([own.id]);
    expect(await runCloudSync()).toBe(true);
    expect((await drive.files()).map((file) => file.name)).not.toContain("plumquill-attachment-own");
  });

  it("keeps the local categories while they are dirty and clears the flag after", async () => {
    await drive.create("plumquill-data.json", { categories: [{ slot: 1, name: "전화", color: "#ffffff" }], notes: [] });
    storage.setItem(CATEGORIES_KEY, JSON.stringify([{ slot: 1, name: "여기서 바꿈", color: "#000000" }]));
    storage.setItem(CATEGORY_DIRTY_KEY, "1");
    expect(await runCloudSync()).toBe(true);
    expect((await remote()).categories[0]).toEqual({ slot: 1, name: "여기서 바꿈", color: "#000000" });
    expect(storage.getItem(CATEGORY_DIRTY_KEY)).toBeNull();
    expect(invokeCommand).toHaveBeenCalledWith("set_category_state", expect.anything());
  });

  it("records a failure for every window and warns", async () => {
    saveLocally(note("a"));
    await backend.limits({ mutationsPerDay: 0 });
    const warn = vi.spyOn(console, "warn");
    expect(await runCloudSync()).toBe(false);
    const text = "mutationTicket 요청 실패 (429) · daily mutation limit reached · 사용 한도를 넘었습니다. 잠시 후 다시 동기화해 주세요.";
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(text);
    expect(emitted("sync-diagnostic")).toEqual([text]);
    expect(warn).toHaveBeenCalledWith("PlumQuill cloud sync failed", expect.any(Error));
    expect(readQueue()).toHaveLength(1);
  });

  it.each([
    { name: "with nothing to send", queued: false },
    { name: "with a change to send", queued: true },
  ])("fails on a data file whose notes are not a list, $name, and keeps every local note", async ({ queued }) => {
    saveLocally(note("a"), note("b"));
    await runCloudSync();
    if (queued) saveLocally(note("c"));
    const [file] = await drive.files();
    await drive.write(file.id, { ...(await remote()), categories: "not-a-list", notes: { a: 1 }, trash: null });
    const before = readNotes();
    expect(await runCloudSync({ waitForLease: true, interactive: true })).toBe(false);
    expect(storage.getItem(LAST_ERROR_KEY)).toBe("Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다.");
    expect(readNotes()).toEqual(before);
  });
});

describe("a service that never answers", () => {
  afterEach(() => Object.assign(requestLimits, { total: 300_000, stall: 120_000 }));

  it.each([
    { name: "its wait without a byte", limits: { total: 60_000, stall: 1_000 }, text: (host: string) => `${host}에서 1초 동안 응답이 없어 요청을 중단했습니다. 잠시 후 다시 시도해 주세요.` },
    { name: "its whole time", limits: { total: 1_000, stall: 60_000 }, text: (host: string) => `${host} 요청이 1초 안에 끝나지 않아 중단했습니다. 잠시 후 다시 시도해 주세요.` },
  ])("fails the pass once a request passes $name, and the next pass runs on its own", async ({ limits, text }) => {
    Object.assign(requestLimits, limits);
    saveLocally(note("a"));
    await backend.script("function-mutationTicket", { hang: true });
    expect(await runCloudSync()).toBe(false);
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(text(new URL(buildSettings.BACKEND_URL).host));
    expect(await runCloudSync()).toBe(true);
    expect(contents((await remote()).notes)).toEqual(["a"]);
  });
});

describe("edits made while a pass runs", () => {
  it("retry the attempt, and a note saved meanwhile stays queued for the next pass", async () => {
    saveLocally(note("a"));
    await runCloudSync();
    saveLocally(note("b"));
    await drive.rules({ route: "update", hold: "upload" });
    const passing = runCloudSync();
    await vi.waitFor(async () => expect(await drive.held()).toEqual(["upload"]));
    saveLocally(note("c"));
    await drive.release("upload");
    expect(await passing).toBe(true);
    expect(contents(readNotes())).toEqual(["a", "b", "c"]);
    expect(contents((await remote()).notes)).toEqual(["a", "b", "c"]);
    expect(await backend.requests("function-mutationTicket")).toHaveLength(3);
    expect(readQueue().map((operation) => operation.noteId)).toEqual(["c"]);
  });

  it("stop the pass after three attempts, keeping Drive's last merge, the queue and every local note", async () => {
    saveLocally(note("a"));
    await drive.rules(
      { route: "update", hold: "u1" },
      { route: "update", hold: "u2" },
      { route: "update", hold: "u3" },
    );
    const passing = runCloudSync();
    for (const [hold, id] of [["u1", "e1"], ["u2", "e2"], ["u3", "e3"]]) {
      await vi.waitFor(async () => expect(await drive.held()).toEqual([hold]));
      saveLocally(note(id));
      await drive.release(hold);
    }
    expect(await passing).toBe(false);
    expect(storage.getItem(LAST_ERROR_KEY)).toBe("병합 중 PC 메모 변경이 계속되어 안전을 위해 로컬 반영을 중단했습니다. 잠시 후 다시 합쳐 주세요.");
    expect(contents((await remote()).notes)).toEqual(["a", "e1", "e2"]);
    expect(contents(readNotes())).toEqual(["a", "e1", "e2", "e3"]);
    expect(readQueue()).toHaveLength(4);
  });

  it("abandon an attempt granted the server lock too late to write in time, and try again", async () => {
    saveLocally(note("a"));
    await runCloudSync();
    saveLocally(note("b"));
    const real = Date.now.bind(Date);
    let offset = 0;
    vi.spyOn(Date, "now").mockImplementation(() => real() + offset);
    const count = async (route: string, from: typeof backend | typeof drive = backend) => (await from.requests(route)).length;
    const [tickets, acquires, updates] = [await count("function-mutationTicket"), await count("rpc-acquire"), await count("update", drive)];
    await backend.script("rpc-acquire", { hold: "grant" });
    const passing = runCloudSync();
    await vi.waitFor(async () => expect(await count("rpc-acquire")).toBe(acquires + 1));
    offset = 60_001; // the grant arrives after the lock's write window
    await backend.release("grant");
    expect(await passing).toBe(true);
    expect(await count("function-mutationTicket")).toBe(tickets + 2);
    expect(await count("update", drive)).toBe(updates + 1);
    expect(contents((await remote()).notes)).toEqual(["a", "b"]);
  });

  it("keep a category change saved after the merge marked as changed", async () => {
    storage.setItem(CATEGORY_DIRTY_KEY, "1");
    const changed = [{ slot: 1, name: "나중에 바꿈", color: "#123456" }];
    invokeCommand.mockImplementation(async (name: string) => {
      if (name === "set_category_state" && !storage.getItem(CATEGORIES_KEY)?.includes("나중에")) {
        storage.setItem(CATEGORIES_KEY, JSON.stringify(changed)); // another window saves now
      }
      return null;
    });
    expect(await runCloudSync()).toBe(true);
    expect(storage.getItem(CATEGORY_DIRTY_KEY)).toBe("1");
    invokeCommand.mockReset();
  });
});

describe("between the windows of this computer", () => {
  it("a background request fails at once while the viewer holds the lease", async () => {
    storage.setItem(SYNC_LEASE_KEY, JSON.stringify({ owner: "viewer-other", expiresAt: Date.now() + 90_000 }));
    expect(await runCloudSync()).toBe(false);
    const text = "다른 메모 창의 동기화를 기다리는 중입니다. 잠시 후 다시 시도해 주세요.";
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(text);
    expect(emitted("sync-diagnostic")).toEqual([text]);
  });

  it("a lease left by a page that ended is free once it expired", async () => {
    storage.setItem(SYNC_LEASE_KEY, JSON.stringify({ owner: "viewer-gone", expiresAt: Date.now() - 1 }));
    expect(await runCloudSync()).toBe(true);
    expect(storage.getItem(SYNC_LEASE_KEY)).toBeNull();
  });

  it("a page started again after its window's earlier page died in a pass goes on under that page's lease and server lock", async () => {
    saveLocally(note("a"));
    expect(await runCloudSync()).toBe(true);
    saveLocally(note("b"));
    await drive.rules({ route: "update", hold: "killed" });
    const killed = runCloudSync();
    await vi.waitFor(async () => expect(await drive.held()).toEqual(["killed"]), { timeout: 20_000 });
    vi.resetModules(); // the window's next page: new owner, nothing in flight
    const restarted = await import("../../src/sync/cloud/cloudSync");
    expect(await restarted.runCloudSync()).toBe(true);
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
    expect(contents((await remote()).notes)).toEqual(["a", "b"]);
    await drive.release("killed");
    await killed;
  });

  it("an interactive request waits for the viewer's lease", async () => {
    storage.setItem(SYNC_LEASE_KEY, JSON.stringify({ owner: "viewer-other", expiresAt: Date.now() + 90_000 }));
    setTimeout(() => storage.removeItem(SYNC_LEASE_KEY), 700);
    expect(await runCloudSync({ waitForLease: true, interactive: true })).toBe(true);
  });

  it.each([
    { name: "an unreadable value", value: "{", taken: true, released: true },
    { name: "this page's own entry", value: () => JSON.stringify({ owner: leaseOwnerId, expiresAt: Date.now() + 90_000 }), taken: true, released: true },
    { name: "an earlier page's entry of this window", value: () => JSON.stringify({ owner: "main-earlier-page", expiresAt: Date.now() + 90_000 }), taken: true, released: true },
    { name: "another window's live entry", value: () => JSON.stringify({ owner: "x", expiresAt: Date.now() + 90_000 }), taken: false, released: false },
  ])("the lease with $name", async ({ value, taken, released }) => {
    const text = typeof value === "function" ? value() : value;
    storage.setItem(SYNC_LEASE_KEY, text);
    expect(await acquireSyncLease()).toBe(taken);
    if (!taken) {
      releaseSyncLease();
      expect(storage.getItem(SYNC_LEASE_KEY)).toBe(text);
      return;
    }
    releaseSyncLease();
    expect(storage.getItem(SYNC_LEASE_KEY) === null).toBe(released);
  });
});

describe("requests of one window", () => {
  it("a background request meeting an interactive pass costs no second merge", async () => {
    saveLocally(note("a"));
    const interactive = runCloudSync({ waitForLease: true, interactive: true });
    const background = runCloudSync();
    expect(await Promise.all([interactive, background])).toEqual([true, true]);
    expect(await backend.requests("function-mutationTicket")).toHaveLength(1);
  });

  it("a request made while a pass runs is served by a pass after it, one for all such requests", async () => {
    saveLocally(note("a"));
    await runCloudSync();
    saveLocally(note("b"));
    await drive.rules({ route: "get", hold: "first" });
    const running = runCloudSync();
    await vi.waitFor(async () => expect(await drive.held()).toEqual(["first"]));
    saveLocally(note("c")); // after the running pass took its queue
    const requests = [runCloudSync(), runCloudSync()];
    await drive.release("first");
    expect(await Promise.all([running, ...requests])).toEqual([true, true, true]);
    expect(readQueue()).toEqual([]);
    expect(contents((await remote()).notes)).toEqual(["a", "b", "c"]);
    expect(await backend.requests("function-mutationTicket")).toHaveLength(3);
  });

  it("an interactive request meeting a background pass runs its own after it", async () => {
    saveLocally(note("a"));
    await drive.rules({ route: "update", hold: "first" });
    const background = runCloudSync();
    await vi.waitFor(async () => expect(await drive.held()).toEqual(["first"]));
    const interactive = runCloudSync({ waitForLease: true, interactive: true });
    await drive.release("first");
    expect(await Promise.all([background, interactive])).toEqual([true, true]);
    // The background pass merged; the interactive one, finding nothing queued, took Drive's copy.
    expect(await drive.requests("media")).toHaveLength(3);
  });
});

describe("the migration backup", () => {
  const copies = () => invokeCommand.mock.calls.filter(([name]) => name === "save_migration_backup").map(([, args]) => args);

  it("copies the store to the notes folder and is never replaced by an empty store", async () => {
    writeNotes([note("a")]);
    await saveMigrationBackup();
    const [copy] = copies() as { payload: { notes: { id: string }[]; categories: unknown[] } }[];
    expect(copy.payload.notes.map((n) => n.id)).toEqual(["a"]);
    expect(copy.payload.categories).toHaveLength(9);
    writeNotes([]);
    await saveMigrationBackup();
    expect(copies()).toHaveLength(1);
  });

  it("fits beside a store that fills most of the local storage, and frees the copy kept there before", async () => {
    storage = installStorage(2_621_440); // 5 MiB of UTF-16, as WebKit counts it
    storage.setItem(MIGRATION_BACKUP_KEY, JSON.stringify({ notes: [note("older copy")] }));
    const many = Array.from({ length: 2_800 }, (_, i) => note(`n${i}`, { content: "가".repeat(300) }));
    writeNotes(many);
    await saveMigrationBackup();
    expect((copies()[0] as { payload: { notes: unknown[] } }).payload.notes).toHaveLength(2_800);
    expect(storage.getItem(MIGRATION_BACKUP_KEY)).toBeNull();
  });
});
