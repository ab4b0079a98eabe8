// The quick note, end to end in the real program: Ctrl+Alt+N, type, Ctrl+Enter; the window
// hides, the note lands in a backup file, survives a restart and restores a fresh profile.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, mappedWindows, startMain, startProgram, waitFor } from "./lib/program.mjs";
import { backupFiles, newBackupWith, quickInputFocused, quickText, readBackup, recoveryDir, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";
import { press, textBoxFocused, waitVisible, windowStates } from "./lib/desktop.mjs";

const KOREAN = "오늘 회의록 정리하기";
const ENGLISH = "Send the slides by Friday";
const CONTENT = `${KOREAN}\n${ENGLISH}`;

describe("a quick note from the global shortcut to the backup file", () => {
  let program;
  let profile;
  let saved;

  before(async () => {
    profile = makeProfile();
    program = await startMain({ profile });
  });
  after(() => program?.kill());

  test("Ctrl+Alt+N shows main with its text box focused; typed Korean and English land in it", async () => {
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    typeText(KOREAN);
    press("Return");
    typeText(ENGLISH);
    await waitFor(async () => (await quickText(program)) === CONTENT, {
      what: "the text box to hold the typed note",
    });
  });

  test("Ctrl+Enter hides the window and a new backup holds the note at revision 1, unclassified", async () => {
    const before = backupFiles(profile);
    const pressed = performance.now();
    press("ctrl+Return");
    await waitFor(async () => (await program.window("main"))?.visible === false, { what: "main to hide" });
    saved = await waitFor(() => newBackupWith(profile, before, CONTENT), { what: "a backup holding the note" });
    // How long it took is the benchmark's business; shown here for the record.
    console.log(`backup on disk ${(performance.now() - pressed).toFixed(0)} ms after Ctrl+Enter`);
    assert.equal(saved.note.revision, 1);
    assert.equal(saved.note.category, "미분류");
    assert.match(saved.note.id, /^local-[0-9a-f-]{36}$/);
    assert.deepEqual(saved.note.textStyle, { fontSize: 16, bold: false, color: "#302c20" });
    const backup = readBackup(profile, saved.name);
    assert.equal(backup.schemaVersion, 1);
    assert.equal(backup.notes.length, 1);
    // Without a synchronisation nothing is queued: one set up later finds the note by its id.
    assert.equal(await program.eval("main", 'return localStorage.getItem("plumquill-sync-queue-v1");'), null);
    assert.equal(await quickText(program), "");
  });

  test("after a restart the note is still in the store", async () => {
    assert.ok(saved, "the note was saved");
    await program.exit(0);
    program = await startProgram({ profile });
    await program.pageReady("main");
    const notes = await waitFor(async () => {
      const stored = await storedNotes(program);
      return stored.length > 0 && stored;
    }, { what: "the store after the restart" });
    assert.deepEqual(
      notes.map((note) => [note.id, note.content, note.revision]),
      [[saved.note.id, CONTENT, 1]],
    );
  });

  test("a fresh profile with that backup restores the note", async () => {
    assert.ok(saved, "the note was saved");
    const fresh = makeProfile();
    fs.mkdirSync(recoveryDir(fresh), { recursive: true });
    fs.copyFileSync(path.join(recoveryDir(profile), saved.name), path.join(recoveryDir(fresh), saved.name));
    const restored = await startProgram({ profile: fresh });
    try {
      await restored.pageReady("main");
      const notes = await waitFor(async () => {
        const stored = await storedNotes(restored);
        return stored.length > 0 && stored;
      }, { what: "the store restored from the backup" });
      assert.deepEqual(
        notes.map((note) => [note.id, note.content, note.category, note.revision]),
        [[saved.note.id, CONTENT, "미분류", 1]],
      );
    } finally {
      await restored.kill();
    }
  });
});

// main is built hidden at start. A press that comes before its page has started leaves it to
// its page, which shows it once it can take keys.
describe("a press right after the start", () => {
  let program;

  before(async () => {
    program = await startProgram();
  });
  after(() => program?.kill());

  test("brings main up only once its page has started, and every key typed at once lands in its text box", async () => {
    const text = "typed at once 1234567890";
    await waitFor(() => program.window("main"), { interval: 10, what: "main to be built" });
    // Every page runs in one web process: while this script holds it, main's page cannot start.
    let held = true;
    const busy = program
      .eval("main", 'const started = document.body?.dataset.started === "1"; const end = Date.now() + 5000; while (Date.now() < end); return started;')
      .finally(() => (held = false));
    press("ctrl+alt+n");
    let shownWhileHeld = false;
    while (held) {
      shownWhileHeld ||= (await program.window("main")).visible;
      await sleep(20);
    }
    assert.equal(await busy, false, "main's page had not started when the shortcut was pressed");
    const { xid } = await program.window("main");
    const focused = () => execFileSync("xdotool", ["getwindowfocus"], { encoding: "utf8" }).trim() === String(xid);
    await waitFor(focused, { interval: 5, what: "the X focus on main" });
    typeText(text, { delay: 40 });
    const typed = await waitFor(async () => (await quickText(program)) === text, { what: "the typed text" })
      .then(() => text, () => quickText(program));
    assert.equal(typed, text);
    assert.equal(shownWhileHeld, false, "main was shown before its page had started");
  });
});

// The program builds the next quick window ahead, hidden, once main's page has loaded and
// after each walk: the shortcut then only shows it.
describe("the spare quick window", () => {
  let program;
  let profile;

  before(async () => {
    profile = makeProfile();
    program = await startMain({ profile });
  });
  after(() => program?.kill());

  const quickStates = async () => (await windowStates(program)).filter(([label]) => label === "main" || label.startsWith("quick-"));

  async function typeAndSave(label, text) {
    const before = backupFiles(profile);
    typeText(text);
    await waitFor(async () => (await quickText(program, label)) === text, { what: `the text typed into ${label}` });
    press("ctrl+Return");
    await waitVisible(program, label, false);
    return waitFor(() => newBackupWith(profile, before, text), { what: `a backup holding the note of ${label}` });
  }

  test("a press while the spare's page still loads brings it up once, focused, when it has loaded", async () => {
    // Every page runs in one web process: while main's page keeps it busy, the spare built
    // after main's load cannot load its own page.
    const busy = program.eval("main", "const end = Date.now() + 8000; while (Date.now() < end); return true;");
    press("ctrl+alt+n");
    await waitVisible(program, "main");
    await waitFor(() => program.window("quick-2"), { what: "the spare quick-2" });
    press("ctrl+alt+n");
    await sleep(1500); // long enough for the press to have shown a window, were it to
    // Only main is up; the next spare, quick-3, may be there already, hidden.
    assert.deepEqual((await quickStates()).filter(([label]) => label !== "quick-3"), [["main", true], ["quick-2", false]]);
    assert.equal((await program.window("quick-3"))?.visible ?? false, false);
    await busy;
    await waitVisible(program, "quick-2");
    await waitFor(() => textBoxFocused(program, "quick-2"), { what: "the text box of quick-2 to have the focus" });
    await sleep(300); // the focus walk passes the input-method reset button
    await waitFor(() => textBoxFocused(program, "quick-2"), { what: "the focus walk of quick-2 to end" });
    const saved = await typeAndSave("quick-2", "늦게 뜬 창의 메모");
    assert.equal(saved.note.category, "미분류");
    assert.equal((await program.window("quick-3"))?.visible ?? false, false);
  });

  test("with the spare built, the shortcut shows it focused and the note typed there is saved", async () => {
    // main is up; quick-2 was dismissed, so the walk shows it before it reaches the spare quick-3.
    await waitFor(() => program.window("quick-3"), { what: "the spare quick-3" });
    await program.started("quick-3");
    const spare = await program.window("quick-3");
    assert.equal(spare.visible, false);
    const mapped = mappedWindows(program.pid);
    press("ctrl+alt+n");
    await waitFor(() => textBoxFocused(program, "quick-2"), { what: "quick-2 shown and focused" });
    await watchQuickFocus(program, "quick-3");
    press("ctrl+alt+n");
    await quickInputFocused(program, { label: "quick-3" });
    assert.equal((await program.window("quick-3")).xid, spare.xid, "the spare itself came up");
    assert.equal(mappedWindows(program.pid).length, mapped.length + 2);
    const saved = await typeAndSave("quick-3", "미리 만든 창의 메모");
    assert.equal(saved.note.revision, 1);
    assert.ok((await storedNotes(program)).some((note) => note.content === "늦게 뜬 창의 메모"), "the earlier note stays");
  });
});
