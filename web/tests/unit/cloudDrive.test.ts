// The Drive data file and attachment files against the Drive and backend stand-ins.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MemoryStorage } from "./memoryStorage";
import { invokeCommand } from "./shellMock";
import { backend, drive, signedIn, startStandins, stopStandins } from "./cloudStandins";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("@plumquill/build-settings", async () => (await import("./cloudStandins")).buildSettings);

const { loadCloudSession } = await import("../../src/sync/cloud/session");
const dataFile = await import("../../src/sync/cloud/dataFile");
const { downloadDriveAttachment, uploadDriveAttachment, uploadMissingAttachments } = await import("../../src/sync/cloud/attachments");
const { readNotes, writeNotes } = await import("../../src/store/notes");
const { cloudDriver } = await import("../../src/sync/cloud");

beforeAll(startStandins);
afterAll(stopStandins);

let storage: MemoryStorage;
beforeEach(async () => {
  storage = await signedIn();
});
afterEach(() => {
  vi.restoreAllMocks();
  invokeCommand.mockReset();
});

const SNAPSHOT = { formatVersion: 1, syncVersion: 0, notes: [{ id: "a", content: "here" }] };
const dataFiles = async () => (await drive.files()).filter((file) => file.name === "plumquill-data.json");

describe("the data file", () => {
  it("is found, cached and downloaded when another device made it", async () => {
    const made = await drive.create("plumquill-data.json", { syncVersion: 3 });
    const opened = await dataFile.openDataFile(SNAPSHOT);
    expect(opened.data).toEqual({ syncVersion: 3 });
    expect(dataFile.loadDriveFileId()).toBe(made.id);
    expect(dataFile.loadDriveVersionTag()).toBe(`version:${made.version}`);
    const [list] = await drive.requests("list");
    expect(new URL(list.url, "http://x").search).toBe(
      "?spaces=appDataFolder&q=name+%3D+%27plumquill-data.json%27+and+trashed+%3D+false&orderBy=createdTime&pageSize=10" +
        "&fields=files%28id%2Cname%2CcreatedTime%2CmodifiedTime%2Csize%2Cversion%29",
    );
  });

  it("is created from the initial snapshot when there is none, as two-space JSON", async () => {
    const opened = await dataFile.openDataFile(SNAPSHOT);
    expect(opened.data).toEqual(SNAPSHOT);
    const [file] = await dataFiles();
    expect(file.content).toBe(JSON.stringify(SNAPSHOT, null, 2));
    expect(file.parents).toEqual(["appDataFolder"]);
    expect(file.mimeType).toBe("application/json");
  });

  it("is created once when two first synchronisations race", async () => {
    await Promise.all([dataFile.openDataFile(SNAPSHOT), dataFile.openDataFile({ other: true })]);
    expect(await dataFiles()).toHaveLength(1);
    expect(await drive.requests("create")).toHaveLength(1);
  });

  it("is taken from the device that held the lock and created it meanwhile", async () => {
    await backend.lock({ hold: true });
    const opening = dataFile.openDataFile(SNAPSHOT);
    await vi.waitFor(async () => expect((await backend.requests("rpc-acquire")).length).toBeGreaterThan(0));
    const theirs = await drive.create("plumquill-data.json", { from: "other device" });
    await backend.lock({ release: true });
    expect((await opening).data).toEqual({ from: "other device" });
    expect(await dataFiles()).toHaveLength(1);
    expect(dataFile.loadDriveFileId()).toBe(theirs.id);
  });

  it("does not create a file when the lock's write window passed during the lookup, and tries again", async () => {
    let offset = 0;
    const real = Date.now.bind(Date);
    vi.spyOn(Date, "now").mockImplementation(() => real() + offset);
    await drive.rules({ route: "list", hold: "slow-list" });
    const opening = dataFile.openDataFile(SNAPSHOT);
    await vi.waitFor(async () => expect(await drive.held()).toEqual(["slow-list"]));
    offset += 61_000;
    await drive.release("slow-list");
    await opening;
    expect(await drive.requests("list")).toHaveLength(2);
    expect(await drive.requests("create")).toHaveLength(1);
    expect(await backend.requests("rpc-release")).toHaveLength(2);
  });

  it("takes the unchanged shortcut with one metadata request, only when allowed", async () => {
    await dataFile.openDataFile(SNAPSHOT);
    const before = (await drive.requests()).length;
    const unchanged = await dataFile.openDataFile(SNAPSHOT, true);
    expect(unchanged.unchanged).toBe(true);
    const after = (await drive.requests()).slice(before);
    expect(after.map((request) => request.route)).toEqual(["get"]);
    expect((await dataFile.openDataFile(SNAPSHOT)).data).toEqual(SNAPSHOT);
  });

  it("notices a change made between its metadata request and its download", async () => {
    await dataFile.openDataFile(SNAPSHOT);
    await drive.rules({ route: "media", change: { name: "plumquill-data.json", content: { changed: 1 } } });
    expect((await dataFile.openDataFile(SNAPSHOT)).data).toEqual({ changed: 1 });
    // The remembered version is the one read before the change: the next look downloads again.
    expect((await dataFile.openDataFile(SNAPSHOT, true)).data).toEqual({ changed: 1 });
  });

  it("forgets a cached id whose file is gone, fails that pass, and makes a new file at the next one", async () => {
    await dataFile.openDataFile(SNAPSHOT);
    const [gone] = await dataFiles();
    await drive.remove(gone.id);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await expect(dataFile.openDataFile({ fresh: true }, true)).rejects.toThrow(
      "Google Drive에서 토반-릴 데이터 파일이 사라졌습니다. 이 컴퓨터의 메모는 그대로 있습니다.",
    );
    expect(warn).toHaveBeenCalledWith("PlumQuill cached Drive file lookup failed", expect.any(Error));
    expect(await dataFiles()).toHaveLength(0);
    const opened = await dataFile.openDataFile({ fresh: true }, true);
    expect(opened.data).toEqual({ fresh: true });
    expect(dataFile.loadDriveFileId()).not.toBe(gone.id);
  });

  it.each([
    { name: "a 503 on its metadata", rule: { route: "get", reply: { status: 503, json: { error: { code: 503, message: "Backend Error" } } } } },
    { name: "a 500 on its download", rule: { route: "media", reply: { status: 500, json: { error: { code: 500, message: "Internal Error" } } } } },
  ])("keeps a cached id through $name and an empty listing, and creates no second file", async ({ rule }) => {
    const { file } = await dataFile.openDataFile(SNAPSHOT);
    // Drive's listing lags: for a while it shows no data file at all.
    await drive.rules(rule, { route: "list", times: 5, reply: { status: 200, json: { files: [] } } });
    const failure = await dataFile.openDataFile({ other: true }).catch((error: Error) => error.message);
    expect(failure).toMatch(/^Google Drive 요청 실패: .* · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.$/);
    expect(dataFile.loadDriveFileId()).toBe(file.id);
    const opened = await dataFile.openDataFile({ other: true });
    expect(opened.data).toEqual(SNAPSHOT);
    expect(await dataFiles()).toHaveLength(1);
    expect(await drive.requests("create")).toHaveLength(1);
  });

  describe("when two exist", () => {
    const EARLIER = "2024-01-01T00:00:00.000Z";
    const phoneNote = { id: "p", content: "on the phone", revision: 1 };

    it("settles on the oldest, folds the other into it and deletes the other", async () => {
      const mine = { id: "a", content: "here", revision: 3 };
      const { file: ours } = await dataFile.openDataFile({ notes: [mine], trash: [{ id: "t", content: "binned", revision: 2 }] });
      const oldest = await drive.create("plumquill-data.json", { formatVersion: 1, extra: "kept", notes: [phoneNote, { id: "a", content: "older", revision: 0 }], trash: [] }, EARLIER);
      const opened = await dataFile.openDataFile(SNAPSHOT);
      expect(opened.file.id).toBe(oldest.id);
      expect(opened.data).toEqual({
        formatVersion: 1,
        extra: "kept",
        notes: [phoneNote, mine],
        trash: [{ id: "t", content: "binned", revision: 2 }],
      });
      expect((await dataFiles()).map((file) => file.id)).toEqual([oldest.id]);
      expect(JSON.parse((await dataFiles())[0].content)).toEqual(opened.data);
      expect(dataFile.loadDriveFileId()).toBe(oldest.id);
      expect(await backend.requests("function-mutationTicket")).toHaveLength(1);
      expect(ours.id).not.toBe(oldest.id);
    });

    it("keeps the oldest this computer knows when the younger one is another's, and every computer ends on it", async () => {
      const { file: ours } = await dataFile.openDataFile(SNAPSHOT);
      await drive.create("plumquill-data.json", { notes: [phoneNote] });
      const opened = await dataFile.openDataFile(SNAPSHOT);
      expect(opened.file.id).toBe(ours.id);
      expect((opened.data!.notes as unknown[]).length).toBe(2);
      expect((await dataFiles()).map((file) => file.id)).toEqual([ours.id]);
    });

    it("opens the oldest on a computer that knew neither", async () => {
      const oldest = await drive.create("plumquill-data.json", { notes: [phoneNote] }, EARLIER);
      await drive.create("plumquill-data.json", { notes: [{ id: "b", content: "second" }] });
      const opened = await dataFile.openDataFile(SNAPSHOT);
      expect(opened.file.id).toBe(oldest.id);
      expect(opened.data!.notes).toEqual([phoneNote, { id: "b", content: "second" }]);
      expect(await drive.requests("create")).toHaveLength(0);
    });

    it("leaves both as they are when one is of a later format", async () => {
      await dataFile.openDataFile(SNAPSHOT);
      await drive.create("plumquill-data.json", { formatVersion: 2, notes: [phoneNote] }, EARLIER);
      await dataFile.openDataFile(SNAPSHOT);
      expect(await dataFiles()).toHaveLength(2);
      expect(await drive.requests("update")).toHaveLength(0);
    });
  });

  describe("too large to read", () => {
    const TOO_LARGE = "Google Drive의 토반-릴 데이터 파일이 16MB를 넘어 읽지 않았습니다.";
    const huge = () => ({ notes: [{ id: "big", content: "x".repeat(16_000_000) }] });

    it("is refused by its size before any download", async () => {
      await drive.create("plumquill-data.json", huge());
      await expect(dataFile.openDataFile(SNAPSHOT)).rejects.toThrow(TOO_LARGE);
      expect(await drive.requests("media")).toHaveLength(0);
    });

    it("is stopped once that much arrived when its size was not told", async () => {
      const made = await drive.create("plumquill-data.json", huge());
      await expect(dataFile.downloadSnapshot(made.id)).rejects.toThrow(TOO_LARGE);
    });
  });

  it("is updated with its new version remembered", async () => {
    const opened = await dataFile.openDataFile(SNAPSHOT);
    const record = await dataFile.updateDataFile(String(opened.file.id), { syncVersion: 1 });
    expect(record.version).toBe(String(Number(opened.file.version) + 1));
    const [update] = await drive.requests("update");
    expect(update.headers["content-type"]).toBe("application/json; charset=UTF-8");
    expect(update.body).toBe(JSON.stringify({ syncVersion: 1 }, null, 2));
  });

  it.each([
    { name: "exactly 8,000,000 bytes is sent", extra: 0, sent: true },
    { name: "one byte more is refused", extra: 1, sent: false },
  ])("$name, counting Korean by its UTF-8 bytes", async ({ extra, sent }) => {
    const { file } = await dataFile.openDataFile(SNAPSHOT);
    const overhead = new TextEncoder().encode(JSON.stringify({ text: "" }, null, 2)).length;
    const korean = 1_000_000; // 3 bytes each
    const text = "가".repeat(korean) + "x".repeat(8_000_000 - overhead - 3 * korean + extra);
    const outcome = await dataFile.updateDataFile(String(file.id), { text }).then(
      () => "sent",
      (error: Error) => error.message,
    );
    expect(outcome).toBe(sent ? "sent" : "토반-릴 데이터가 너무 큽니다.");
    expect(await drive.requests("update")).toHaveLength(sent ? 1 : 0);
  });

  it.each([
    { content: "[1,2]", error: "Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다." },
    { content: "null", error: "Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다." },
    { content: '{"notes": [', error: "Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다." },
  ])("refuses content $content", async ({ content, error }) => {
    const made = await drive.create("plumquill-data.json", content);
    await expect(dataFile.downloadSnapshot(made.id)).rejects.toThrow(error);
  });

  it.each(["notes", "trash", "categories"].flatMap((key) => ['"not-a-list"', "{}", "null"].map((value) => ({ key, value }))))(
    "refuses a data file whose $key is $value",
    async ({ key, value }) => {
      const made = await drive.create("plumquill-data.json", `{"formatVersion":1,"notes":[],"trash":[],"categories":[],"${key}":${value}}`);
      await expect(dataFile.downloadSnapshot(made.id)).rejects.toThrow("Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다.");
    },
  );

  it("takes a data file without lists as one with empty lists", async () => {
    const made = await drive.create("plumquill-data.json", "{}");
    expect(await dataFile.downloadSnapshot(made.id)).toEqual({});
  });

  it.each([
    { file: { version: 12 }, tag: "version:12" },
    { file: { version: " 7 ", modifiedTime: "x" }, tag: "version:7" },
    { file: { modifiedTime: "2024-05-01T10:00:00.000Z", size: "5120" }, tag: "modified:2024-05-01T10:00:00.000Z:size:5120" },
    { file: { modifiedTime: "2024-05-01T10:00:00.000Z", size: 0 }, tag: "modified:2024-05-01T10:00:00.000Z:size:" },
    { file: { size: "5" }, tag: "" },
  ])("tags $file as '$tag'", ({ file, tag }) => {
    expect(dataFile.driveVersionTag(file)).toBe(tag);
  });

  it("keys the cache by user, 'unknown' without a login, and ignores ids that break the rule", () => {
    expect(dataFile.driveFileKey()).toBe("plumquill-cloud-drive-file-v1:00000000-0000-4000-8000-000000000001");
    for (const id of ["abcdefg", "abcd.efgh"]) {
      storage.setItem(dataFile.driveFileKey(), id);
      expect(dataFile.loadDriveFileId()).toBe("");
    }
    storage.clear();
    expect(dataFile.driveRevisionKey()).toBe("plumquill-cloud-drive-revision-v1:unknown");
  });
});

describe("Drive's refusals", () => {
  it("drops a refused token, asks for a new one and repeats the request once", async () => {
    await dataFile.openDataFile(SNAPSHOT);
    const before = loadCloudSession()!.provider_token;
    await drive.rules({ route: "get", reply: { status: 401, json: { error: { code: 401, message: "Invalid Credentials" } } } });
    await dataFile.getDriveFileMeta(dataFile.loadDriveFileId());
    expect(loadCloudSession()!.provider_token).not.toBe(before);
  });

  it.each([
    {
      reply: { status: 401, json: { error: { message: "Invalid Credentials" } } },
      error: "Google Drive 요청 실패: Invalid Credentials · Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요.",
    },
    { reply: { status: 401, body: "" }, error: "Google Drive 요청 실패: HTTP 401 · Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요." },
  ])("fails with '$error' after a second 401", async ({ reply, error }) => {
    await drive.rules({ route: "list", times: 2, reply });
    await expect(dataFile.listDataFiles()).rejects.toThrow(error);
  });

  it("fails with Drive's message for other refusals", async () => {
    await expect(dataFile.getDriveFileMeta("doesNotExist1")).rejects.toThrow("Google Drive 요청 실패: File not found: doesNotExist1.");
  });
});

describe("attachment files", () => {
  const info = { localId: "image-1", name: "사진\r\n한 장", mimeType: "image/png", kind: "image" };

  it("are admitted, then uploaded as multipart with their bytes unchanged", async () => {
    const bytes = new Uint8Array([0, 255, 13, 10, 45, 45]);
    const ref = await uploadDriveAttachment(new Blob([bytes], { type: "image/png" }), info);
    expect(ref).toMatchObject({ localId: "image-1", mimeType: "image/png", name: "사진  한 장", kind: "image", size: 6, appData: true });
    const [ticket] = await backend.requests("function-attachmentTicket");
    expect(JSON.parse(ticket.body)).toEqual({ action: "attachmentTicket", bytes: 6 });
    const [file] = (await drive.files()).filter((entry) => entry.id === ref.driveFileId);
    expect(file).toMatchObject({ name: "plumquill-attachment-image-1", description: "사진  한 장", mimeType: "image/png", size: "6" });
    const downloaded = await downloadDriveAttachment(ref.driveFileId);
    expect(new Uint8Array(await downloaded.arrayBuffer())).toEqual(bytes);
    expect(downloaded.type).toBe("image/png");
  });

  it.each([
    { name: "empty", size: 0 },
    { name: "over 10 MB", size: 10_485_761 },
  ])("refuses an $name attachment before any request", async ({ size }) => {
    await expect(uploadDriveAttachment(new Blob([new Uint8Array(size)]), info)).rejects.toThrow("첨부 파일 하나는 10MB 이하만 저장할 수 있습니다.");
    expect(await backend.requests("function-attachmentTicket")).toHaveLength(0);
  });

  it("is not uploaded when the ticket is refused", async () => {
    await backend.limits({ attachmentsPerDay: 0 });
    await expect(uploadDriveAttachment(new Blob(["x"]), info)).rejects.toThrow("attachmentTicket 요청 실패 (429) · daily attachment limit reached");
    expect(await drive.requests("create")).toHaveLength(0);
  });

  it("are downloaded only by a valid id", async () => {
    await expect(downloadDriveAttachment("../etc")).rejects.toThrow("첨부 파일 ID가 올바르지 않습니다.");
    expect(await drive.requests()).toHaveLength(0);
  });
});

describe("uploading what Drive lacks", () => {
  const local = new Map<string, { mimeType: string; dataBase64: string }>([
    ["image-a", { mimeType: "image/png", dataBase64: btoa("png bytes") }],
    ["file-b", { mimeType: "application/pdf", dataBase64: btoa("pdf bytes") }],
    ["file-huge", { mimeType: "application/zip", dataBase64: btoa("x".repeat(10_485_761)) }],
  ]);
  beforeEach(() => {
    invokeCommand.mockImplementation(async (name: string, args?: Record<string, unknown>) =>
      name === "load_local_attachment" ? local.get(String(args?.id)) ?? null : null,
    );
  });

  const note = (id: string, fields: Record<string, unknown>) => ({ id, content: id, archived: false, imageIds: [], imageRefs: [], ...fields });

  it("uploads each attachment once and records its reference in place", async () => {
    const already = await drive.create("plumquill-attachment-image-a", "png bytes");
    writeNotes([
      note("n1", {
        imageIds: ["image-a", "image-a", "missing"],
        imageRefs: [{ localId: "image-a", driveFileId: "scriptFile1", name: "old", mimeType: "image/png", kind: "image", size: 1 }],
      }),
      note("n2", { imageIds: ["file-b"], attachmentMeta: { "file-b": { kind: "file", name: "보고서.pdf", mimeType: "application/pdf", size: 9 } } }),
      note("n3", { imageIds: ["image-a"], imageRefs: [{ localId: "image-a", driveFileId: already.id, appData: true }] }),
    ]);
    expect(await uploadMissingAttachments()).toBe(true);
    const [n1, n2, n3] = readNotes();
    expect(n1.imageRefs).toHaveLength(1);
    expect(n1.imageRefs[0]).toMatchObject({ localId: "image-a", name: "plumquill-image-a.jpg", mimeType: "image/png", appData: true });
    expect(n2.imageRefs[0]).toMatchObject({ localId: "file-b", name: "보고서.pdf", kind: "file", appData: true });
    expect(n3.imageRefs).toEqual([{ localId: "image-a", driveFileId: already.id, appData: true }]);
    expect(await drive.requests("create")).toHaveLength(2);
    expect(await uploadMissingAttachments()).toBe(false);
  });

  it("keeps an edit made in another window while it uploaded", async () => {
    writeNotes([note("n1", { imageIds: ["image-a"] }), note("n2", { content: "before" })]);
    await drive.rules({ route: "create", hold: "upload" });
    const walking = uploadMissingAttachments();
    await vi.waitFor(async () => expect(await drive.held()).toEqual(["upload"]));
    const edited = readNotes();
    edited[1].content = "edited meanwhile";
    edited.push(note("n3", { content: "new meanwhile" }) as never);
    writeNotes(edited);
    await drive.release("upload");
    await walking;
    const notes = readNotes();
    expect(notes.map((n) => n.content)).toEqual(["n1", "edited meanwhile", "new meanwhile"]);
    expect(notes[0].imageRefs[0]).toMatchObject({ localId: "image-a", appData: true });
  });

  it("leaves an attachment Drive would refuse for its size on this computer and goes on", async () => {
    writeNotes([note("n1", { imageIds: ["file-huge", "image-a"] })]);
    expect(await uploadMissingAttachments()).toBe(true);
    expect(readNotes()[0].imageRefs.map((ref) => ref.localId)).toEqual(["image-a"]);
    expect(await backend.requests("function-attachmentTicket")).toHaveLength(1);
  });

  it("writes nothing when an upload fails for the login", async () => {
    writeNotes([note("n1", { imageIds: ["image-a", "file-b"] })]);
    const before = storage.getItem("plumquill-notes-store-v1");
    const refused = { status: 401, json: { error: { message: "Invalid Credentials" } } };
    await drive.rules({ route: "create", file: "plumquill-attachment-file-b", times: 2, reply: refused });
    await expect(uploadMissingAttachments()).rejects.toThrow("Google Drive 요청 실패: Invalid Credentials");
    expect(storage.getItem("plumquill-notes-store-v1")).toBe(before);
  });
});

describe("the cloud driver's attachment download", () => {
  beforeEach(() => {
    invokeCommand.mockImplementation(async (name: string) => (name === "get_google_image" ? { dataBase64: btoa("from script"), mimeType: "image/gif" } : null));
  });

  it("brings a file of the account's folder from Drive", async () => {
    const ref = await uploadDriveAttachment(new Blob(["drive bytes"], { type: "image/png" }), { localId: "image-x", name: "x", mimeType: "image/png", kind: "image" });
    expect(await (await cloudDriver.downloadAttachment(ref))!.text()).toBe("drive bytes");
  });

  it("fails, saying where it comes back from, for a file of the account's folder that Drive lacks", async () => {
    const ref = { localId: "image-x", driveFileId: "missingFile1", mimeType: "image/png", name: "x", kind: "image", size: 1, appData: true };
    await expect(cloudDriver.downloadAttachment(ref)).rejects.toThrow(
      "Google Drive에 이 첨부 파일이 없습니다. 파일을 저장한 컴퓨터에서 동기화하면 다시 올라가니, 그 뒤에 다시 열어 주세요.",
    );
  });

  it("falls back to the script service for a file the script service placed", async () => {
    storage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/x/exec");
    storage.setItem("plumquill-api-token", "t".repeat(32));
    const ref = { localId: "image-x", driveFileId: "scriptFile12", mimeType: "image/png", name: "x", kind: "image", size: 1 };
    expect(await (await cloudDriver.downloadAttachment(ref))!.text()).toBe("from script");
    expect(invokeCommand).toHaveBeenCalledWith("get_google_image", expect.objectContaining({ driveFileId: "scriptFile12" }));
  });
});
