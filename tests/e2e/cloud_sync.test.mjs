// The Google account, end to end in the program built against the cloud stand-ins: the
// browser sign-in through the desktop's URL opener, the session, Drive access and the data
// file; then notes travelling both ways, the sync buttons of the board and a post-it window,
// and the disconnection.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { setTimeout as sleep } from "node:timers/promises";

import { clickAccountButton as click, cloudProfile, pressAccountButton, settingsShown, startCloudStandins, STANDIN_PROGRAM } from "./lib/cloud.mjs";
import { clickOn, deliveries, press, recordDeliveries } from "./lib/desktop.mjs";
import { openedUrls, startMain, waitFor } from "./lib/program.mjs";
import { plantBackup, quickInputFocused, recoveryDir, storedNote, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";

const SESSION_KEY = "plumquill-cloud-session-v1";
const LAST_ERROR_KEY = "plumquill-sync-last-error-v1";
const DATA_FILE = "plumquill-data.json";
const CONNECTED = "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.";
const SYNCED = "동기화를 완료했습니다.";
const SYNC_FAILED = "동기화에 실패했습니다. PC 메모 백업은 이 컴퓨터에 보관되어 있습니다.";

const text = (program, label, id) => program.eval(label, `return document.getElementById(${JSON.stringify(id)}).textContent;`);

/** Closes the settings panel, which covers the viewer's list and its buttons. */
async function closeSettings(program) {
  if (!(await settingsShown(program, "viewer"))) return;
  await clickOn(program, "viewer", "#settingsCloseButton");
  await waitFor(async () => !(await settingsShown(program, "viewer")), { what: "the settings panel to close" });
}

/** A quick note as a user writes it: the shortcut, the text, Ctrl+Enter. */
async function writeQuickNote(program, content) {
  await watchQuickFocus(program);
  press("ctrl+alt+n");
  await quickInputFocused(program);
  typeText(content);
  press("ctrl+Return");
  await waitFor(async () => (await storedNotes(program)).some((note) => note.content === content), { what: "the quick note saved" });
}

const lastError = (program) => program.eval("main", `return localStorage.getItem("${LAST_ERROR_KEY}");`);

// A failure a pass reports to the windows ("sync-diagnostic"), as the viewer was handed it. The
// stored text is no witness: a pass asked for while the failing one ran follows it at once,
// and its success clears the text within milliseconds.
const failureReports = async (program) => (await deliveries(program, "viewer", "sync-diagnostic")).map(([, text]) => text);

/** The program against fresh stand-ins with the viewer open, in `profile`. */
async function startConnectable(profile) {
  const standins = await startCloudStandins();
  const program = await startMain({ profile, binary: STANDIN_PROGRAM });
  await program.open("viewer");
  await program.started("viewer");
  return { standins, program };
}

async function dataFileOf(standins) {
  return (await standins.drive.files()).find((file) => file.name === DATA_FILE);
}

/** The texts of the rows a list window shows. */
const rowTexts = (program, label) =>
  program.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');

describe("a Google account on this computer", () => {
  let standins;
  let program;
  let profile;

  async function dataFile() {
    return (await standins.drive.files()).find((file) => file.name === DATA_FILE);
  }
  const remoteNotes = async () => JSON.parse((await dataFile()).content).notes;

  before(async () => {
    standins = await startCloudStandins();
    profile = cloudProfile();
    program = await startMain({ profile, binary: STANDIN_PROGRAM });
    await program.open("viewer");
    await program.started("viewer");
  });
  after(async () => {
    await program?.kill();
    standins?.stop();
  });

  test("connecting signs in through the browser, keeps the session and creates the data file", async () => {
    await click(program, "viewer", "cloudConnectButton");
    await waitFor(async () => (await text(program, "viewer", "cloudAccountStatus")) === "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.", {
      timeout: 60_000,
      what: "the connection to finish",
    });
    const [opened] = openedUrls(profile);
    assert.match(opened, /^http:\/\/127\.0\.0\.1:53682\/sign-in\?start=[A-Za-z0-9]{32}$/);
    const session = await program.eval("viewer", `return JSON.parse(localStorage.getItem("${SESSION_KEY}"));`);
    assert.equal(session.user.email, "tester@example.com");
    assert.ok(session.access_token);
    assert.equal(session.provider_refresh_token, undefined, "the Google refresh token is not kept once registered");
    assert.ok((await standins.backend.state()).registered);
    const file = await dataFile();
    assert.ok(file, "the data file exists in the application-data folder");
    assert.deepEqual(file.parents, ["appDataFolder"]);
    assert.equal(await program.eval("viewer", 'return document.getElementById("cloudLogoutButton").hidden;'), false);
  });

  test("a quick note written here reaches Drive", async () => {
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    typeText("Drive note from the desktop");
    press("ctrl+Return");
    await waitFor(async () => (await remoteNotes()).some((note) => note.content === "Drive note from the desktop"), {
      timeout: 60_000,
      what: "the note in the Drive data file",
    });
    // The pass clears the create it carried once its merge is applied here.
    const queued = () => program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]").length;');
    await waitFor(async () => (await queued()) === 0, { what: "the queue to empty" });
  });

  test("another device's note arrives in the viewer and the post-it window, through a new Drive token, its picture kept here", async () => {
    await program.open("unclassified");
    await program.started("unclassified");
    const picture = await standins.drive.create("plumquill-attachment-image-phone-1", "phone picture bytes", "image/png");
    const file = await dataFile();
    const snapshot = JSON.parse(file.content);
    snapshot.notes.push({
      ...snapshot.notes[0],
      id: "phone-note-1",
      content: "written on the phone",
      revision: 1,
      imageIds: ["image-phone-1"],
      imageRefs: [{ localId: "image-phone-1", driveFileId: picture.id, mimeType: "image/png", name: "phone.png", kind: "image", size: 19, appData: true }],
    });
    await standins.drive.write(file.id, snapshot);
    // Drive refuses the sign-in's token: the page asks the backend for Drive access and goes on.
    await standins.drive.rules({ route: "get", reply: { status: 401, json: { error: { code: 401, message: "Invalid Credentials" } } } });
    await click(program, "viewer", "cloudSyncNowButton");
    await waitFor(async () => (await text(program, "viewer", "cloudAccountStatus")) === "동기화를 완료했습니다.", {
      timeout: 60_000,
      what: "sync now to finish",
    });
    assert.equal((await standins.backend.requests("function-driveAccess")).length, 1);
    for (const label of ["viewer", "unclassified"]) {
      await waitFor(async () => (await rowTexts(program, label)).includes("written on the phone"), { what: `${label} to list the phone's note` });
    }
    // The picture frame brought the attachment from Drive and stored it on this computer.
    const stored = path.join(profile.home, ".tovan-ril", "attachments", "image-phone-1.bin");
    await waitFor(() => fs.existsSync(stored) && fs.readFileSync(stored, "utf8") === "phone picture bytes", { what: "the picture stored here" });
  });

  test("a note deleted and purged here leaves Drive and stays gone", async () => {
    // Delete takes the chosen row of a post-it window to the trash.
    const rows = await rowTexts(program, "unclassified");
    const row = rows.indexOf("Drive note from the desktop") + 1;
    await clickOn(program, "unclassified", `#notesList > .viewer-note:nth-child(${row}) > p`);
    await waitFor(() => program.eval("unclassified", 'return document.querySelector(".viewer-note.keyboard-selected > p")?.textContent;'), {
      what: "the row to be chosen",
    });
    press("Delete");
    const inRemoteTrash = async () => JSON.parse((await dataFile()).content).trash.some((note) => note.content === "Drive note from the desktop");
    await waitFor(inRemoteTrash, { timeout: 60_000, what: "the deleted note in Drive's trash" });
    await program.hide("unclassified"); // it lies over the viewer, whose trash is next

    await closeSettings(program);
    await clickOn(program, "viewer", "#trashViewButton");
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-purge").length === 1;'), {
      what: "the trash to list the note",
    });
    await clickOn(program, "viewer", ".desktop-trash-purge");
    await waitFor(() => program.eval("viewer", 'return document.querySelector("#desktopTrashConfirm.show") !== null;'), {
      what: "the purge to ask for confirmation",
    });
    await clickOn(program, "viewer", "#desktopTrashConfirmDelete");
    await waitFor(async () => !(await storedNotes(program)).some((note) => note.content === "Drive note from the desktop"), {
      what: "the purge here",
    });
    const gone = async () => {
      const snapshot = JSON.parse((await dataFile()).content);
      return ![...snapshot.notes, ...snapshot.trash].some((note) => note.content === "Drive note from the desktop");
    };
    await waitFor(gone, { timeout: 60_000, what: "the purged note to leave Drive" });
    await clickOn(program, "viewer", "#trashPanelClose"); // the trash lies over the settings button
    await click(program, "viewer", "cloudSyncNowButton");
    await waitFor(async () => (await text(program, "viewer", "cloudAccountStatus")) === "동기화를 완료했습니다.", { what: "sync now" });
    assert.ok(!(await storedNotes(program)).some((note) => note.content === "Drive note from the desktop"));
    assert.ok(await gone());
  });

  test("the sync button of the board and of a post-it window runs a pass in main and shows its outcome", async () => {
    await program.open("board");
    await program.started("board");
    for (const label of ["board", "unclassified"]) {
      if (label === "unclassified") {
        await program.hide("board");
        await program.show("unclassified");
      }
      const button = (property) => program.eval(label, `return document.getElementById("boardSyncButton").${property};`);
      await waitFor(async () => !(await button("disabled")) && !(await button("hidden")), { what: `${label}'s sync button to be ready` });
      const passes = (await standins.drive.requests("get")).length;
      await clickOn(program, label, "#boardSyncButton");
      await waitFor(async () => (await program.eval(label, 'return document.querySelector("#boardSyncButton .board-sync-label").textContent;')) === "완료", {
        timeout: 60_000,
        what: `${label}'s sync result`,
      });
      assert.equal(await button("title"), "PC와 모바일 메모를 동기화했습니다.");
      assert.ok((await standins.drive.requests("get")).length > passes, `main opened the data file for ${label}`);
    }
  });

  test("disconnecting leaves the notes on this computer", async () => {
    const before = await storedNotes(program);
    await program.hide("unclassified"); // it lies over the viewer
    await click(program, "viewer", "cloudLogoutButton");
    await waitFor(async () => (await text(program, "viewer", "cloudAccountStatus")) === "이 기기에서 계정 연결을 해제했습니다.", {
      what: "the disconnection",
    });
    assert.equal(await program.eval("viewer", `return localStorage.getItem("${SESSION_KEY}");`), null);
    assert.deepEqual(await storedNotes(program), before);
    assert.equal(await text(program, "viewer", "cloudConnectButton"), "Google 계정 연결");
  });

  test("a note purged while disconnected leaves Drive at the next connection, its picture with it", async () => {
    const phoneNote = async () => {
      const snapshot = JSON.parse((await dataFile()).content);
      return [...(await storedNotes(program)), ...snapshot.notes, ...snapshot.trash].some((note) => note.id === "phone-note-1");
    };
    const picture = async () => (await standins.drive.files()).some((file) => file.name === "plumquill-attachment-image-phone-1");
    assert.ok(await picture());
    await program.eval("viewer", `
      const notes = JSON.parse(localStorage.getItem("plumquill-notes-store-v1"));
      localStorage.setItem("plumquill-notes-store-v1", JSON.stringify(notes.map((note) => (note.id === "phone-note-1" ? { ...note, archived: true } : note))));
      return true;`);
    await closeSettings(program);
    await clickOn(program, "viewer", "#trashViewButton");
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-purge").length === 1;'), { what: "the trash to list the note" });
    await clickOn(program, "viewer", ".desktop-trash-purge");
    await waitFor(() => program.eval("viewer", 'return document.querySelector("#desktopTrashConfirm.show") !== null;'), { what: "the purge to ask" });
    await clickOn(program, "viewer", "#desktopTrashConfirmDelete");
    await waitFor(async () => !(await storedNotes(program)).some((note) => note.id === "phone-note-1"), { what: "the purge here" });
    await clickOn(program, "viewer", "#trashPanelClose");

    await click(program, "viewer", "cloudConnectButton");
    await waitFor(async () => (await text(program, "viewer", "cloudAccountStatus")) === CONNECTED, { timeout: 60_000, what: "the connection again" });
    assert.equal(await phoneNote(), false, "the purged note is neither here nor on Drive");
    await waitFor(async () => !(await picture()), { what: "the purged note's picture to leave Drive" });
  });
});

describe("a pass that cannot finish", () => {
  let standins;
  let program;

  before(async () => {
    ({ standins, program } = await startConnectable(cloudProfile()));
    await pressAccountButton(program, "cloudConnectButton", CONNECTED);
  });
  after(async () => {
    await program?.kill();
    standins?.stop();
  });

  test("a backend that never answers fails the pass once its wait runs out, and the next pass goes through", async () => {
    await standins.backend.script("function-mutationTicket", { hang: true });
    await recordDeliveries(program, "viewer");
    await writeQuickNote(program, "note while the backend is silent");
    // main takes the queue to Drive; the stand-in build gives up on a request after 15 s without a byte.
    const stalled = "127.0.0.1:47831에서 15초 동안 응답이 없어 요청을 중단했습니다. 잠시 후 다시 시도해 주세요.";
    await waitFor(async () => (await failureReports(program)).includes(stalled), { timeout: 120_000, what: "main's pass to report that it gave up" });
    await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
    const remote = JSON.parse((await dataFileOf(standins)).content).notes;
    assert.ok(remote.some((note) => note.content === "note while the backend is silent"));
  });

  test("a data file whose lists are damaged fails sync now, and every note stays on this computer", async () => {
    const file = await dataFileOf(standins);
    const snapshot = JSON.parse(file.content);
    assert.ok(snapshot.notes.length > 0);
    await standins.drive.write(file.id, { ...snapshot, categories: "not-a-list", notes: { [snapshot.notes[0].id]: snapshot.notes[0] }, trash: null });
    const before = await storedNotes(program);
    await pressAccountButton(program, "cloudSyncNowButton", `${SYNC_FAILED} · Google Drive의 토반-릴 데이터 형식이 올바르지 않습니다.`);
    assert.deepEqual(await storedNotes(program), before);
  });
});

describe("an account connected on a computer with 2,800 notes", () => {
  const COUNT = 2_800;
  let standins;
  let program;
  let profile;

  before(async () => {
    // The notes come in the way a new computer gets them: from a backup in the recovery folder.
    profile = cloudProfile();
    const time = "2026-01-01T00:00:00.000Z";
    const notes = Array.from({ length: COUNT }, (_, i) =>
      storedNote(`bulk-${i}`, `${i} ${"가나다라마바사아자차".repeat(30)}`, { createdAt: time, updatedAt: time, sortOrder: i }),
    );
    plantBackup(profile, { notes }, "local-backup-1765000000000000000-1-0.json");
    ({ standins, program } = await startConnectable(profile));
    await waitFor(() => program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]").length;').then((n) => n === COUNT), {
      timeout: 60_000,
      what: "the notes restored from the backup",
    });
  });
  after(async () => {
    await program?.kill();
    standins?.stop();
  });

  test("connects, keeps its copy of the notes in the notes folder for the owner only, and syncs now", async () => {
    await pressAccountButton(program, "cloudConnectButton", CONNECTED);
    const copy = path.join(recoveryDir(profile), "migration-backup.json");
    assert.equal(fs.statSync(copy).mode & 0o777, 0o600);
    assert.equal(JSON.parse(fs.readFileSync(copy, "utf8")).notes.length, COUNT);
    assert.equal(JSON.parse((await dataFileOf(standins)).content).notes.length, COUNT);
    await pressAccountButton(program, "cloudSyncNowButton", SYNCED);
  });
});

describe("a program killed during a pass", () => {
  let standins;
  let program;
  let profile;

  before(async () => {
    profile = cloudProfile();
    ({ standins, program } = await startConnectable(profile));
    await pressAccountButton(program, "cloudConnectButton", CONNECTED);
  });
  after(async () => {
    await program?.kill();
    standins?.stop();
  });

  test("goes on at its next start under the lease and the server lock its pass held", async () => {
    await standins.drive.rules({ route: "update", hold: "killed" });
    await writeQuickNote(program, "note of a killed pass");
    // main's pass holds the lease and the server lock while Drive keeps the upload waiting.
    await waitFor(async () => (await standins.drive.held()).includes("killed"), { timeout: 60_000, what: "the pass's upload" });
    assert.ok((await standins.backend.state()).lock, "the pass holds the server lock");
    await sleep(3_000); // local storage reaches the disk 300-600 ms after a write
    await program.crash();

    program = await startMain({ profile, binary: STANDIN_PROGRAM });
    // Its start-up synchronisation carries the queued note, well before the lease or the lock would expire.
    const arrived = async () => JSON.parse((await dataFileOf(standins)).content).notes.some((note) => note.content === "note of a killed pass");
    await waitFor(arrived, { timeout: 45_000, what: "the queued note in Drive after the restart" });
    assert.equal(await lastError(program), null);
  });
});
