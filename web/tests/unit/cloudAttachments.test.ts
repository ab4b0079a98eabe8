// The attachments a pass uploads, against the backend and Drive stand-ins: one refused leaves
// only itself for later, and one whose Drive file is gone goes up again from the computer
// that holds it. The quota pause is module state: the test that reaches it comes last.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { emitEvent, invokeCommand } from "./shellMock";
import { backend, drive, inWindow, leaveWindow, signedIn, startStandins, stopStandins } from "./cloudStandins";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("@plumquill/build-settings", async () => (await import("./cloudStandins")).buildSettings);

const { readNotes, writeNotes } = await import("../../src/store/notes");
const { newOperation, readQueue, writeQueue } = await import("../../src/store/queue");
const { runCloudSync } = await import("../../src/sync/cloud/cloudSync");
const { uploadMissingAttachments } = await import("../../src/sync/cloud/attachments");

beforeAll(startStandins);
afterAll(stopStandins);

const local = new Map<string, { mimeType: string; dataBase64: string }>([
  ["image-small", { mimeType: "image/png", dataBase64: btoa("small") }],
  ["image-big", { mimeType: "image/png", dataBase64: btoa("b".repeat(4000)) }],
]);

beforeEach(async () => {
  inWindow("main");
  invokeCommand.mockImplementation(async (name: string, args?: Record<string, unknown>) =>
    name === "load_local_attachment" ? local.get(String(args?.id)) ?? null : null,
  );
  await signedIn();
});
afterEach(() => {
  leaveWindow();
  invokeCommand.mockReset();
});

const note = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  content: id,
  category: "미분류",
  archived: false,
  revision: 1,
  imageIds: [],
  imageRefs: [],
  ...fields,
});

function saveLocally(...notes: ReturnType<typeof note>[]): void {
  writeNotes([...readNotes(), ...notes] as never);
  for (const saved of notes) writeQueue([...readQueue(), newOperation("create", saved as never)]);
}

async function remoteNotes(): Promise<any[]> {
  const [file] = (await drive.files()).filter((entry) => entry.name === "plumquill-data.json");
  return JSON.parse(file.content).notes;
}

const attachmentFiles = async () => (await drive.files()).filter((file) => file.name.startsWith("plumquill-attachment-"));
const diagnostics = () => emitEvent.mock.calls.filter(([name]) => name === "sync-diagnostic").map(([, text]) => text);
const refOf = (id: string) => readNotes().flatMap((entry) => entry.imageRefs).find((ref) => ref.localId === id);

describe("an attachment whose Drive file is gone", () => {
  it("is uploaded again by the computer that holds it, and the note points at the new file", async () => {
    saveLocally(note("n", { imageIds: ["image-small"] }));
    expect(await runCloudSync()).toBe(true);
    const first = refOf("image-small")!;
    await drive.remove(first.driveFileId);
    expect(await runCloudSync({ waitForLease: true, interactive: true })).toBe(true);
    const again = refOf("image-small")!;
    expect(again.driveFileId).not.toBe(first.driveFileId);
    expect((await attachmentFiles()).map((file) => file.id)).toEqual([again.driveFileId]);
    expect((await remoteNotes())[0].imageRefs[0].driveFileId).toBe(again.driveFileId);
  });

  it("is left alone by a computer without its bytes, and one Drive still has is not uploaded again", async () => {
    const kept = await drive.create("plumquill-attachment-image-small", "small");
    const ref = (localId: string, driveFileId: string) => ({ localId, driveFileId, mimeType: "image/png", name: localId, kind: "image", size: 5, appData: true });
    writeNotes([
      note("here", { imageIds: ["image-small"], imageRefs: [ref("image-small", kept.id)] }),
      note("elsewhere", { imageIds: ["image-phone"], imageRefs: [ref("image-phone", "goneFromDrive1")] }),
    ] as never);
    expect(await uploadMissingAttachments()).toBe(false);
    expect(await backend.requests("function-attachmentTicket")).toHaveLength(0);
    // One listing of the folder, and no look at a file the listing shows.
    expect((await drive.requests()).map((request) => request.route)).toEqual(["list"]);
  });
});

describe("an upload refused", () => {
  it("by Drive leaves only that attachment for a later pass, says so once, and the notes go through", async () => {
    saveLocally(note("with-picture", { imageIds: ["image-big"], attachmentMeta: { "image-big": { name: "큰 사진.png" } } }), note("text only"));
    await drive.rules({ route: "create", file: "plumquill-attachment-image-big", times: 2, reply: { status: 503, json: { error: { code: 503, message: "Backend Error" } } } });
    expect(await runCloudSync()).toBe(true);
    expect((await remoteNotes()).map((entry) => entry.content)).toEqual(["with-picture", "text only"]);
    expect(readQueue()).toEqual([]);
    expect(refOf("image-big")).toBeUndefined();
    expect(diagnostics()).toEqual([
      "첨부 파일 ‘큰 사진.png’을(를) 이번에는 올리지 못해 다음 동기화 때 다시 올립니다. 다른 변경은 동기화됩니다 · " +
        "Google Drive 요청 실패: Backend Error · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.",
    ]);
    saveLocally(note("later"));
    expect(await runCloudSync()).toBe(true);
    expect(diagnostics()).toHaveLength(1);
    expect(await runCloudSync()).toBe(true);
    expect(refOf("image-big")).toMatchObject({ appData: true });
  });

  it("over the day's quota lets the others through, then asks for no ticket for a while", async () => {
    saveLocally(note("a", { imageIds: ["image-small", "image-big"] }));
    await backend.limits({ uploadBytesPerDay: 100 });
    expect(await runCloudSync()).toBe(true);
    expect(refOf("image-small")).toMatchObject({ appData: true });
    expect(refOf("image-big")).toBeUndefined();
    expect(diagnostics()).toHaveLength(1);
    expect(diagnostics()[0]).toContain("attachmentTicket 요청 실패 (429) · daily upload limit reached");
    expect(await backend.requests("function-attachmentTicket")).toHaveLength(2);
    await backend.limits({ uploadBytesPerDay: 100 * 1024 * 1024 });
    expect(await runCloudSync()).toBe(true);
    expect(await backend.requests("function-attachmentTicket")).toHaveLength(2);
    const later = Date.now() + 16 * 60_000;
    vi.spyOn(Date, "now").mockReturnValue(later);
    expect(await uploadMissingAttachments()).toBe(true);
    expect(refOf("image-big")).toMatchObject({ appData: true });
  });
});
