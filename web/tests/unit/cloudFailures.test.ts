// What a failing pass tells the user, against the backend and Drive stand-ins: the failure
// it met first, in words that say what failed and what to do.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MemoryStorage } from "./memoryStorage";
import { backend, buildSettings, drive, inWindow, leaveWindow, requestLimits, signedIn, startStandins, stopStandins } from "./cloudStandins";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("@plumquill/build-settings", async () => (await import("./cloudStandins")).buildSettings);

const { readNotes, writeNotes } = await import("../../src/store/notes");
const { newOperation, readQueue, writeQueue } = await import("../../src/store/queue");
const { loadCloudSession, storeCloudSession } = await import("../../src/sync/cloud/session");
const { runCloudSync } = await import("../../src/sync/cloud/cloudSync");
const { LAST_ERROR_KEY } = await import("../../src/sync/lastError");
const { cloudDriver } = await import("../../src/sync/cloud");

beforeAll(startStandins);
afterAll(stopStandins);

let storage: MemoryStorage;
beforeEach(async () => {
  inWindow("main");
  storage = await signedIn();
  // A first pass: this computer knows its data file.
  saveLocally("first");
  expect(await runCloudSync()).toBe(true);
});
afterEach(() => {
  leaveWindow();
  Object.assign(requestLimits, { total: 300_000, stall: 120_000 });
});

function saveLocally(id: string, content = id, archived = false): void {
  const note = { id, content, category: "미분류", archived, revision: 1, imageIds: [], imageRefs: [] };
  writeNotes([...readNotes(), note as never]);
  writeQueue([...readQueue(), newOperation("create", note as never)]);
}

/** The next pass needs a new Drive token and a new backend token. */
function tokensRunOut(): void {
  storeCloudSession({ ...loadCloudSession()!, expires_at: Math.floor(Date.now() / 1000) + 10, provider_token_expires_at: 1 });
}

const failureOfNextPass = async (): Promise<string | null> => {
  expect(await runCloudSync()).toBe(false);
  return storage.getItem(LAST_ERROR_KEY);
};

const backendHost = () => new URL(buildSettings.BACKEND_URL).host;
const driveHost = () => new URL(buildSettings.DRIVE_API_URL).host;

describe("a pass that fails says what failed and what to do", () => {
  it("when the login's renewal is refused: the account must be connected again", async () => {
    const locks = (await backend.requests("rpc-acquire")).length;
    tokensRunOut();
    await backend.script("token-refresh", { status: 400, json: { error: "invalid_grant", error_description: "Invalid Refresh Token: Refresh Token Not Found" } });
    expect(await failureOfNextPass()).toBe("계정 연결이 만료되었습니다. Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요.");
    expect(await backend.requests("rpc-acquire")).toHaveLength(locks);
  });

  it("at the first request that stalls, without a second wait", async () => {
    Object.assign(requestLimits, { total: 60_000, stall: 1_000 });
    const locks = (await backend.requests("rpc-acquire")).length;
    tokensRunOut();
    await backend.script("token-refresh", { hang: true });
    expect(await failureOfNextPass()).toBe(`${backendHost()}에서 1초 동안 응답이 없어 요청을 중단했습니다. 잠시 후 다시 시도해 주세요.`);
    expect(await backend.requests("token-refresh")).toHaveLength(1);
    expect(await backend.requests("rpc-acquire")).toHaveLength(locks);
  });

  it.each([
    {
      name: "a dropped connection",
      prepare: () => vi.spyOn(globalThis, "fetch").mockRejectedValueOnce(new TypeError("Load failed")),
      text: () => `${driveHost()}에 연결하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.`,
    },
    {
      name: "a proxy's page of markup",
      prepare: () => backend.script("function-mutationTicket", { status: 502, body: "<html><body><h1>502 Bad Gateway</h1></body></html>" }),
      text: () => "mutationTicket 요청 실패 (502) · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.",
    },
    {
      name: "Drive out of room",
      prepare: () =>
        drive.rules({
          route: "update",
          reply: { status: 403, json: { error: { code: 403, message: "The user's Drive storage quota has been exceeded.", errors: [{ reason: "storageQuotaExceeded" }] } } },
        }),
      text: () =>
        "Google Drive 요청 실패: The user's Drive storage quota has been exceeded. · Google Drive 저장 공간이 가득 찼습니다. Drive에서 공간을 비운 뒤 다시 동기화해 주세요.",
    },
    {
      name: "a damaged data file",
      prepare: async () => {
        const [file] = await drive.files();
        await drive.write(file.id, '{"formatVersion": 1, "notes": [');
      },
      text: () => "Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다.",
      lasts: true,
    },
  ])("on $name", async ({ prepare, text, lasts }) => {
    saveLocally("second");
    await prepare();
    expect(await failureOfNextPass()).toBe(text());
    expect(await runCloudSync()).toBe(!lasts);
  });
});

describe("a merge too large for the data file", () => {
  it("names what to remove, and a purge here lets the next pass through", async () => {
    saveLocally("minutes", `회의록 2024년 상반기 전체 정리본\n${"x".repeat(7_900_000)}`, true);
    saveLocally("shopping", "장보기");
    expect(await failureOfNextPass()).toBe(
      "Google Drive에 저장할 메모가 7.5MB를 넘어(7.9MB) 동기화하지 못했습니다. 휴지통의 메모 1개(7.9MB)를 비우거나 큰 메모를 지우고 " +
        "휴지통에서 완전히 삭제한 뒤 다시 동기화해 주세요. 가장 큰 메모: ‘회의록 2024년 상반기 전체 정리본’ 7.9MB (휴지통).",
    );
    expect(await drive.requests("update")).toHaveLength(1); // the first pass's
    // The trash's purge, as the trash panel makes it.
    await cloudDriver.purgeNotes(["minutes"]);
    writeNotes(readNotes().filter((entry) => entry.id !== "minutes"));
    expect(await runCloudSync()).toBe(true);
    expect(JSON.parse((await drive.files())[0].content).notes.map((entry: { id: string }) => entry.id)).toEqual(["first", "shopping"]);
  });

  it("names a note that is only on another device as such", async () => {
    const [file] = await drive.files();
    const remote = JSON.parse(file.content);
    await drive.write(file.id, { ...remote, notes: [...remote.notes, { ...remote.notes[0], id: "phone", content: `폰에서 쓴 긴 글\n${"y".repeat(7_600_000)}` }] });
    saveLocally("here");
    expect(await failureOfNextPass()).toMatch(/ 가장 큰 메모: ‘폰에서 쓴 긴 글’ 7\.6MB \(다른 기기에만 있음\)\.$/);
  });
});

describe("a data file that vanished", () => {
  it("is replaced by another computer's without moving a note of this one to the trash", async () => {
    const [gone] = await drive.files();
    await drive.remove(gone.id);
    await drive.create("plumquill-data.json", { formatVersion: 1, notes: [{ id: "phone", content: "from the phone", revision: 1 }], trash: [] });
    expect(await runCloudSync()).toBe(true);
    expect(readNotes().map((entry) => [entry.id, entry.archived])).toEqual([
      ["phone", false],
      ["first", false],
    ]);
    const [file] = await drive.files();
    expect(JSON.parse(file.content).notes.map((entry: { id: string }) => entry.id)).toEqual(["phone", "first"]);
  });
});
