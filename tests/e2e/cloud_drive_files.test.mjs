// The Drive files of an account, end to end in the program built against the cloud stand-ins:
// one data file through Drive's passing faults and lagging listing, the oldest of two kept, a
// silent backend told at once, and attachments that go up later when refused and again when
// their Drive file is gone.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { cloudProfile, pressAccountButton, startCloudStandins, STANDIN_PROGRAM } from "./lib/cloud.mjs";
import { deliveries, recordDeliveries } from "./lib/desktop.mjs";
import { startMain, waitFor } from "./lib/program.mjs";
import { plantBackup, storedNote, storedNotes } from "./lib/quick_note.mjs";

const DATA_FILE = "plumquill-data.json";
const SESSION_KEY = "plumquill-cloud-session-v1";
const CONNECTED = "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.";
const SYNCED = "동기화를 완료했습니다.";
const SYNC_FAILED = "동기화에 실패했습니다. PC 메모 백업은 이 컴퓨터에 보관되어 있습니다.";
const PICTURE = "image-e2e-picture";

const dataFiles = async (standins) => (await standins.drive.files()).filter((file) => file.name === DATA_FILE);
const attachmentFiles = async (standins) => (await standins.drive.files()).filter((file) => file.name === `plumquill-attachment-${PICTURE}`);
const remote = async (standins) => JSON.parse((await dataFiles(standins))[0].content);
const failureReports = async (program) => (await deliveries(program, "viewer", "sync-diagnostic")).map(([, text]) => text);

/** A profile whose notes come from a backup: a note with a picture on this computer, and one of text. */
function profileWithPicture() {
  const profile = cloudProfile();
  const folder = path.join(profile.home, ".tovan-ril", "attachments");
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, `${PICTURE}.bin`), Buffer.alloc(4096, 7), { mode: 0o600 });
  fs.writeFileSync(path.join(folder, `${PICTURE}.json`), JSON.stringify({ mimeType: "image/png" }), { mode: 0o600 });
  const meta = { [PICTURE]: { name: "칠판.png", mimeType: "image/png", kind: "image", size: 4096 } };
  plantBackup(profile, {
    schemaVersion: 1,
    notes: [storedNote("picture-note", "사진 메모", { imageIds: [PICTURE], attachmentMeta: meta }), storedNote("text-note", "글 메모")],
  });
  return profile;
}

/** The program against fresh stand-ins, in `profile`, with the viewer open and its deliveries recorded. */
async function start(profile) {
  const standins = await startCloudStandins();
  const program = await startMain({ profile, binary: STANDIN_PROGRAM });
  await program.open("viewer");
  await program.started("viewer");
  await recordDeliveries(program, "viewer");
  return { standins, program };
}

describe("the account's data file", () => {
  let standins;
  let program;

  before(async () => {
    ({ standins, program } = await start(cloudProfile()));
    await pressAccountButton(program, "cloudConnectButton", CONNECTED);
  });
  after(async () => {
    await program?.kill();
    standins?.stop();
  });

  test("a failed look at the data file and an empty listing fail the pass; no second file is made", async () => {
    const [file] = await dataFiles(standins);
    await standins.drive.rules(
      { route: "get", file: DATA_FILE, reply: { status: 503, json: { error: { code: 503, message: "Backend Error" } } } },
      { route: "list", reply: { status: 200, json: { files: [] } } },
    );
    await pressAccountButton(
      program,
      "cloudSyncNowButton",
      `${SYNC_FAILED} · Google Drive 요청 실패: Backend Error · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.`,
    );
    await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
    assert.deepEqual((await dataFiles(standins)).map((entry) => entry.id), [file.id]);
    assert.equal((await standins.drive.requests("create")).filter((request) => request.body.includes(DATA_FILE)).length, 1);
  });

  test("of two data files the oldest is kept, with the other's notes folded in", async () => {
    const [ours] = await dataFiles(standins);
    const template = storedNote("other-computer-note", "다른 컴퓨터의 메모");
    const older = await standins.drive.create(
      DATA_FILE,
      { formatVersion: 1, syncVersion: 4, createdAt: "2025-01-01T00:00:00.000Z", categories: [], notes: [template], trash: [] },
      "application/json",
      "2025-01-01T00:00:00.000Z",
    );
    await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
    assert.deepEqual((await dataFiles(standins)).map((entry) => entry.id), [older.id], `${ours.id} was folded into the oldest and deleted`);
    assert.ok((await remote(standins)).notes.some((note) => note.content === "다른 컴퓨터의 메모"));
    await waitFor(async () => (await storedNotes(program)).some((note) => note.content === "다른 컴퓨터의 메모"), {
      what: "the other computer's note here",
    });
  });

  test("a silent backend is told at the first request that stalls, not after a second one", async () => {
    // The Drive token has run out: looking at the data file first asks the backend for one.
    await program.eval(
      "viewer",
      `const login = JSON.parse(localStorage.getItem("${SESSION_KEY}"));
       localStorage.setItem("${SESSION_KEY}", JSON.stringify({ ...login, provider_token_expires_at: 1 }));
       return true;`,
    );
    for (let i = 0; i < 2; i += 1) await standins.backend.script("function-driveAccess", { hold: "silent" });
    const asked = async () => ({
      tokens: (await standins.backend.requests("function-driveAccess")).length,
      locks: (await standins.backend.requests("rpc-acquire")).length,
    });
    const before = await asked();
    // The stand-in build gives up on a request after 15 s without a byte.
    const stalled = "127.0.0.1:47831에서 15초 동안 응답이 없어 요청을 중단했습니다. 잠시 후 다시 시도해 주세요.";
    await pressAccountButton(program, "cloudSyncNowButton", `${SYNC_FAILED} · ${stalled}`);
    assert.deepEqual(await asked(), { tokens: before.tokens + 1, locks: before.locks });
    await standins.backend.release("silent");
    await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
  });
});

describe("attachments", () => {
  test("one refused over the day's quota stays here, is told once, and the notes go through", async () => {
    const { standins, program } = await start(profileWithPicture());
    try {
      await standins.backend.limits({ uploadBytesPerDay: 1000 });
      await pressAccountButton(program, "cloudConnectButton", CONNECTED);
      assert.deepEqual((await remote(standins)).notes.map((note) => note.content).sort(), ["글 메모", "사진 메모"]);
      assert.deepEqual(await attachmentFiles(standins), []);
      await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
      const told = (await failureReports(program)).filter((text) => text.includes("‘칠판.png’"));
      assert.equal(told.length, 1, "told once over two passes");
      assert.match(told[0], /^첨부 파일 ‘칠판.png’을\(를\) 이번에는 올리지 못해 다음 동기화 때 다시 올립니다\. .*attachmentTicket 요청 실패 \(429\)/);
    } finally {
      await program.kill();
      standins.stop();
    }
  });

  test("one whose Drive file is gone is uploaded again from the computer that holds it", async () => {
    const { standins, program } = await start(profileWithPicture());
    try {
      await pressAccountButton(program, "cloudConnectButton", CONNECTED);
      const [first] = await attachmentFiles(standins);
      assert.ok(first, "the picture went up with the connection");
      await standins.drive.remove(first.id);
      await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
      const [again] = await attachmentFiles(standins);
      assert.ok(again && again.id !== first.id, "the picture is in Drive again");
      const ref = (await remote(standins)).notes.find((note) => note.id === "picture-note").imageRefs[0];
      assert.equal(ref.driveFileId, again.id);
      assert.equal(ref.appData, true);
    } finally {
      await program.kill();
      standins.stop();
    }
  });
});
