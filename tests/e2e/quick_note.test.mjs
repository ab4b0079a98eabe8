// The quick note, end to end in the real program: Ctrl+Alt+N, type, Ctrl+Enter; the window
// hides, the note lands in a backup file, survives a restart and restores a fresh profile.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { makeProfile, startMain, startProgram, waitFor } from "./lib/program.mjs";
import { backupFiles, newBackupWith, quickInputFocused, quickText, readBackup, recoveryDir, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";
import { press } from "./lib/desktop.mjs";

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
    const queue = await program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]");');
    assert.deepEqual(queue.map((operation) => [operation.kind, operation.note.id]), [["create", saved.note.id]]);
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
