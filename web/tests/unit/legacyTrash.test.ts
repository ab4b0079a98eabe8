// The trash and the attachment links in script-service mode: asked of the service, except
// for notes that never reached it.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { invokeCommand } from "./shellMock";
import { FakeScriptService } from "./scriptService";

vi.mock("../../src/shell", () => import("./shellMock"));

const { texts } = await import("../../src/texts");
const { API_TOKEN_KEY, WEB_APP_URL_KEY } = await import("../../src/sync/mode");
const { legacyDriver } = await import("../../src/sync/legacy");

let storage: MemoryStorage;
let service: FakeScriptService;
const ref = { localId: "f1", driveFileId: "drive-9", mimeType: "application/pdf", name: "a.pdf", kind: "file", size: 3 };

beforeEach(() => {
  storage = installStorage();
  invokeCommand.mockReset();
  service = new FakeScriptService();
  storage.setItem(WEB_APP_URL_KEY, "https://script.google.com/macros/s/d/exec");
  storage.setItem(API_TOKEN_KEY, "token-0123456789abcdef0123456789abcdef");
});

describe("script-service trash", () => {
  it("lists the service's trashed notes", async () => {
    service.add({ id: "a", archived: true });
    service.add({ id: "b" });
    expect(((await legacyDriver.trashNotes()) as { id: string }[]).map((note) => note.id)).toEqual(["a"]);
  });

  it("a trash reply that is not a list is a failure", async () => {
    invokeCommand.mockResolvedValueOnce({ notes: [] });
    await expect(legacyDriver.trashNotes()).rejects.toBe(texts.serviceListInvalid());
  });

  it.each([
    { name: "the service's copy", setUp: () => service.add({ id: "a", archived: true, revision: 5 }), reply: undefined, expected: { id: "a", archived: false, revision: 5 } },
    { name: "nothing to lay over when the service answers no note", setUp: () => undefined, reply: null, expected: {} },
  ])("a restore answers $name", async ({ setUp, reply, expected }) => {
    setUp();
    if (reply !== undefined) invokeCommand.mockResolvedValueOnce(reply);
    expect(await legacyDriver.restoreNote("a")).toMatchObject(expected);
  });

  it("a never-sent note is restored here, with nothing asked of the service", async () => {
    expect(await legacyDriver.restoreNote("local-1")).toBeNull();
    expect(service.commands()).toEqual([]);
  });

  it.each([
    { ids: ["a", "local-1", "b"], sent: [["a", "b"]] },
    { ids: ["local-1", "local-2"], sent: [] },
  ])("purging $ids sends the ids the service knows", async ({ ids, sent }) => {
    await legacyDriver.purgeNotes(ids);
    expect(service.argsOf("purge_google_notes").map((args) => args.ids)).toEqual(sent);
  });
});

describe("script-service file links", () => {
  it.each([
    { name: "the service's address", reply: undefined, expected: "https://drive.google.com/file/d/drive-9/view" },
    { name: "none without one", reply: { name: "a.pdf" }, expected: null },
    { name: "none for an empty answer", reply: null, expected: null },
  ])("$name", async ({ reply, expected }) => {
    if (reply !== undefined) invokeCommand.mockResolvedValueOnce(reply);
    expect(await legacyDriver.fileLink(ref)).toBe(expected);
    expect(service.argsOf("get_google_file_url")).toEqual([expect.objectContaining({ driveFileId: "drive-9" })]);
  });
});
