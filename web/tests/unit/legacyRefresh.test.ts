// `main`'s refresh after its drain and a list window's refresh of one category: a store that
// moved during the fetch drops the result, failures change nothing, background requests are
// let through once per 30 s.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, invokeCommand } from "./shellMock";
import { FakeScriptService } from "./scriptService";

vi.mock("../../src/shell", () => import("./shellMock"));

const { initContext } = await import("../../src/context");
const { DEFAULT_CATEGORIES } = await import("../../src/store/categories");
const { readNotes, storeRevision, writeNotes } = await import("../../src/store/notes");
const { newOperation, writeQueue } = await import("../../src/store/queue");
const { texts } = await import("../../src/texts");
const { LAST_ERROR_KEY } = await import("../../src/sync/lastError");
const { API_TOKEN_KEY, WEB_APP_URL_KEY } = await import("../../src/sync/mode");
const { CLOUD_SESSION_KEY } = await import("../../src/sync/cloud/session");
const { refreshCategory, refreshFromLegacy, syncOnRequest, syncPassively } = await import("../../src/sync/legacy/refresh");

const START = Date.parse("2026-05-01T10:00:00Z");

let storage: MemoryStorage;
let service: FakeScriptService;
let warn: ReturnType<typeof vi.spyOn>;
const network = { onLine: true };

function note(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, content: `local ${id}`, category: "미분류", archived: false, updatedAt: "2026-01-01T00:00:00.000Z", ...fields };
}

const shape = (): string[] => readNotes().map((kept) => `${kept.id}:${kept.content}`);
const fetches = (): number => invokeCommand.mock.calls.filter(([name]) => name === "get_google_notes").length;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  storage = installStorage();
  invokeCommand.mockReset();
  emitEvent.mockReset().mockResolvedValue(undefined);
  service = new FakeScriptService();
  storage.setItem(WEB_APP_URL_KEY, "https://script.google.com/macros/s/d/exec");
  storage.setItem(API_TOKEN_KEY, "token-0123456789abcdef0123456789abcdef");
  initContext("main", DEFAULT_CATEGORIES.map((entry) => ({ ...entry })));
  network.onLine = true;
  vi.stubGlobal("navigator", network);
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("main's full refresh", () => {
  it("merges every category into the store and tells every window", async () => {
    service.add({ id: "a", content: "theirs", category: "수학" });
    writeNotes([note("a"), note("gone"), note("local-1")]);
    await refreshFromLegacy();
    expect(invokeCommand).toHaveBeenCalledWith("get_google_notes", expect.objectContaining({ category: "" }));
    expect(shape()).toEqual(["a:theirs", "local-1:local local-1"]);
    const [[, payload]] = emitEvent.mock.calls.filter(([name]) => name === "notes-local-changed");
    expect((payload as { notes: unknown[] }).notes).toHaveLength(2);
  });

  it("a store write while the fetch runs drops what was fetched, silently", async () => {
    service.add({ id: "a", content: "theirs" });
    writeNotes([note("a")]);
    const release = service.hold("get_google_notes");
    const refresh = refreshFromLegacy();
    writeNotes([note("a", { content: "typed meanwhile" })]);
    const revision = storeRevision();
    release();
    await refresh;
    expect(shape()).toEqual(["a:typed meanwhile"]);
    expect(storeRevision()).toBe(revision);
    expect(emitEvent).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    { name: "a failed fetch", failWith: "Google 연결 실패: error sending request", reply: undefined },
    { name: "a reply that is not a list", failWith: undefined, reply: { notes: [] } },
  ])("$name is only logged: store, status and last error stay", async ({ failWith, reply }) => {
    writeNotes([note("a")]);
    if (failWith) service.fail("get_google_notes", failWith);
    else invokeCommand.mockResolvedValueOnce(reply);
    const revision = storeRevision();
    await refreshFromLegacy();
    expect(warn).toHaveBeenCalledWith("PlumQuill remote refresh failed", failWith ?? texts.serviceListInvalid());
    expect(storeRevision()).toBe(revision);
    expect(storage.getItem(LAST_ERROR_KEY)).toBeNull();
  });

  it.each([
    { name: "offline", setUp: () => (network.onLine = false) },
    { name: "without a token", setUp: () => storage.removeItem(API_TOKEN_KEY) },
    { name: "in another window", setUp: () => initContext("viewer", []) },
    { name: "with a cloud account connected", setUp: () => storage.setItem(CLOUD_SESSION_KEY, JSON.stringify({ access_token: "t" })) },
  ])("$name nothing is fetched", async ({ setUp }) => {
    setUp();
    await refreshFromLegacy();
    expect(fetches()).toBe(0);
  });

  it("one refresh at a time: a second request meanwhile is dropped", async () => {
    const release = service.hold("get_google_notes");
    const first = refreshFromLegacy();
    await refreshFromLegacy();
    release();
    await first;
    expect(fetches()).toBe(1);
  });

  it("a sync request during a drain leaves no refresh behind; the first request refreshes after its drain", async () => {
    writeNotes([note("local-1")]);
    writeQueue([newOperation("create", "local-1")]);
    const release = service.hold("save_to_google");
    const first = syncOnRequest();
    await syncOnRequest();
    expect(fetches()).toBe(0);
    release();
    await first;
    expect(fetches()).toBe(1);
    expect(shape()).toEqual(["note-1:local local-1"]);
  });
});

// The last passive time lives as long as the page: each case starts well past the previous one.
describe("passive synchronisation", () => {
  it("at most one per 30 s, counted from when it was let through", async () => {
    await syncPassively();
    vi.setSystemTime(START + 29_999);
    await syncPassively();
    expect(fetches()).toBe(1);
    vi.setSystemTime(START + 30_000);
    await syncPassively();
    expect(fetches()).toBe(2);
  });

  it("offline does nothing and does not count", async () => {
    vi.setSystemTime(START + 60_000);
    network.onLine = false;
    await syncPassively();
    network.onLine = true;
    await syncPassively();
    expect(fetches()).toBe(1);
  });

  it("a clock set back waits until it passes the last run by 30 s", async () => {
    vi.setSystemTime(START + 120_000);
    await syncPassively();
    vi.setSystemTime(START);
    await syncPassively();
    vi.setSystemTime(START + 149_999);
    await syncPassively();
    expect(fetches()).toBe(1);
    vi.setSystemTime(START + 150_000);
    await syncPassively();
    expect(fetches()).toBe(2);
  });
});

describe("a list window's refresh of one category", () => {
  beforeEach(() => initContext("viewer", DEFAULT_CATEGORIES.map((entry) => ({ ...entry }))));

  it("writes the merged category first, then the trash, then the other categories' notes", async () => {
    service.add({ id: "a", content: "theirs", category: "수학" });
    service.add({ id: "x", content: "elsewhere", category: "업무" });
    writeNotes([note("o", { category: "업무" }), note("t", { archived: true }), note("g", { category: "수학" }), note("a", { category: "수학" })]);
    await refreshCategory("수학");
    expect(invokeCommand).toHaveBeenCalledWith("get_google_notes", expect.objectContaining({ category: "수학" }));
    expect(shape()).toEqual(["a:theirs", "t:local t", "o:local o"]);
    expect(emitEvent).not.toHaveBeenCalled();
  });

  it("a store write while the fetch runs keeps the store as it was written", async () => {
    service.add({ id: "a", content: "theirs" });
    const release = service.hold("get_google_notes");
    const refresh = refreshCategory("");
    writeNotes([note("a", { content: "typed meanwhile" })]);
    release();
    expect(await refresh).toBeNull();
    expect(shape()).toEqual(["a:typed meanwhile"]);
  });

  it("answers the notes its list shows, in merge order, not re-sorted", async () => {
    service.add({ id: "b", content: "second", sortOrder: 9 });
    service.add({ id: "a", content: "first", sortOrder: 1 });
    writeNotes([note("t", { archived: true }), note("local-1", { sortOrder: -5 })]);
    const shown = await refreshCategory("");
    expect(shown?.map((kept) => kept.id)).toEqual(["b", "a", "local-1"]);
  });

  it("refreshes that overlap share one request for the category, each merging what it brought", async () => {
    service.add({ id: "a", content: "theirs", category: "수학" });
    const release = service.hold("get_google_notes");
    const refreshes = [refreshCategory("수학"), refreshCategory("수학"), refreshCategory("")];
    release();
    await Promise.all(refreshes);
    expect(invokeCommand.mock.calls.filter(([name]) => name === "get_google_notes").map(([, args]) => args?.category)).toEqual(["수학", ""]);
    expect(shape()).toEqual(["a:theirs"]);
  });

  it.each([
    { name: "the command's own text", failWith: "메모 목록을 불러오지 못했습니다.", reply: undefined, text: "메모 목록을 불러오지 못했습니다." },
    { name: "a reply that is not a list", failWith: undefined, reply: "nonsense", text: texts.serviceListInvalid() },
  ])("a failure rejects with $name and leaves the store", async ({ failWith, reply, text }) => {
    writeNotes([note("a")]);
    if (failWith) service.fail("get_google_notes", failWith);
    else invokeCommand.mockResolvedValueOnce(reply);
    await expect(refreshCategory("")).rejects.toBe(text);
    expect(shape()).toEqual(["a:local a"]);
  });
});
