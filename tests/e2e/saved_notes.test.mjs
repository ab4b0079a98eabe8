// A note the page shows as saved stays saved: through a kill of the whole program at any
// moment after "저장됨", with several windows writing nothing more than one backup, and with a
// backup larger than local storage can hold.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { press } from "./lib/desktop.mjs";
import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { backupFiles, plantBackup, quickStatus, readBackup, saveQuickNote, storedNote, storedNotes } from "./lib/quick_note.mjs";

/** Saves a quick note (`text(trial)`) and kills the whole program `delay` ms later, for each
 *  delay, restarting each time: every note saved so far must be in the store after each start. */
async function killAfterSaves(profile, delays, text, what = "") {
  const saved = [];
  let program = await startMain({ profile });
  try {
    for (const [trial, delay] of delays.entries()) {
      await saveQuickNote(program, text(trial));
      const tree = program.processTree();
      await sleep(delay);
      await program.crash(tree);
      saved.push(text(trial));
      program = await startMain({ profile });
      const contents = new Set((await storedNotes(program)).map((note) => note.content));
      assert.deepEqual(saved.filter((content) => !contents.has(content)), [], `${what}notes missing after a kill ${delay} ms after 저장됨`);
    }
  } finally {
    await program.kill();
  }
}

describe("a kill of the whole program after 저장됨 loses no note", () => {
  // From at once to well after local storage would have reached disk by itself.
  const DELAYS = [0, 20, 60, 120, 200, 300, 450, 1000];

  test("each note saved before a kill is in the store after the restart", () =>
    killAfterSaves(makeProfile(), DELAYS, (trial) => `kill ${trial} 메모`));
});

describe("a backup whose name sorts before every later one", () => {
  // Written while the clock read before 2001 (18 digits), copied from a computer whose clock
  // ran far ahead (the last time a name carries), or planted with a time no clock of ours
  // writes; then kills from before local storage reaches disk to after.
  const STALE = [
    "local-backup-999999999000000000-4242-0.json",
    "local-backup-9999999999999999999-4242-0.json",
    "local-backup-10000000000000000000-4242-0.json",
  ];
  const DELAYS = [150, 300, 450, 600];

  test("outranks none of the backups written after it: each note saved before a kill comes back", async () => {
    for (const stale of STALE) {
      const profile = makeProfile();
      const updatedAt = "2001-09-01T00:00:00.000Z";
      const old = storedNote("local-old", "오래된 메모", { updatedAt, sortOrder: 0 });
      plantBackup(profile, { schemaVersion: 1, savedAt: updatedAt, notes: [old], categories: [] }, stale);
      await killAfterSaves(profile, DELAYS, (trial) => `시계 ${trial} 메모`, `${stale}: `);
    }
  });
});

describe("one save with several windows open", () => {
  test("writes one backup file", async () => {
    const program = await startMain();
    try {
      for (const label of ["viewer", "unclassified", "category-1", "quick-2", "board"]) {
        await program.open(label);
        await program.started(label);
      }
      await sleep(1000); // the start-up backups are written
      const before = backupFiles(program.profile);
      await saveQuickNote(program, "여러 창 메모");
      await sleep(1500); // well past every window's backup delay
      const written = backupFiles(program.profile).filter((name) => !before.includes(name));
      assert.equal(written.length, 1, `new backups: ${written.join(", ")}`);
      assert.ok(readBackup(program.profile, written[0]).notes.some((note) => note.content === "여러 창 메모"));
    } finally {
      await program.kill();
    }
  });
});

describe("a backup larger than local storage holds", () => {
  const COUNT = 10_000;

  function bigBackup() {
    const content = "오늘 할 일을 잊지 않도록 적어 둡니다".repeat(15).slice(0, 300);
    const notes = Array.from({ length: COUNT }, (_, i) => storedNote(`local-big-${i}`, `${i} ${content}`, { sortOrder: i }));
    return { schemaVersion: 1, savedAt: "2026-12-16T08:00:00.000Z", notes, categories: [] };
  }

  test("restored into an empty profile: every note, or a clear line and the backup kept through ten saves", async () => {
    const profile = makeProfile();
    const folder = plantBackup(profile, bigBackup());
    const program = await startMain({ profile });
    try {
      const stored = await storedNotes(program);
      if (stored.length === COUNT) return; // everything fitted
      const setAside = fs.readdirSync(folder).filter((name) => name.startsWith("unrestored-backup-"));
      assert.equal(setAside.length, 1, "the backup is set aside");
      const line = `백업의 메모 ${COUNT}개가 메모 저장 공간(5MB)에 들어가지 않아 불러오지 못했습니다. 백업은 ${path.join(folder, setAside[0])}에 그대로 보관됩니다.`;
      assert.equal(await quickStatus(program), line);
      for (let save = 0; save < 10; save++) {
        await saveQuickNote(program, `큰 백업 뒤 ${save}`);
        await waitFor(async () => (await program.window("main"))?.visible === false, { what: "main to hide after the save" });
      }
      assert.equal(readBackup(profile, setAside[0]).notes.length, COUNT);
      const contents = (await storedNotes(program)).map((note) => note.content);
      assert.equal(contents.filter((content) => content.startsWith("큰 백업 뒤")).length, 10);
      press("ctrl+alt+n");
      await waitFor(async () => (await quickStatus(program)) === line, { what: "the line again when the quick area opens" });
    } finally {
      await program.kill();
    }
  });
});
