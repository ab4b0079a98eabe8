// What the page keeps beside the notes survives a kill of the whole program: the sync queue
// (a note still reaches the script service once, or Drive), a saved category list and a
// refreshed login. And a save whose backup cannot be written says so and keeps its text.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { cloudProfile, connectAccount, startCloudStandins, STANDIN_PROGRAM } from "./lib/cloud.mjs";
import { backupsHold, crashAfter, killDelays } from "./lib/crash_trials.mjs";
import { clickOn, press } from "./lib/desktop.mjs";
import { NO_OTHER_USER, otherUser } from "./lib/other_user.mjs";
import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { quickStatus, quickText, recoveryDir, storedNotes, typeQuickNote } from "./lib/quick_note.mjs";
import { startScriptService, useScriptService } from "./lib/script_service.mjs";

const storedQueue = (program) =>
  program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]");');
const storedJson = (program, key) => program.eval("main", `return JSON.parse(localStorage.getItem(${JSON.stringify(key)}));`);
/** A sync request to main, as a window's hide sends one (a start's own pass is skipped within
 *  30 s of the last). */
const requestSync = (program) => program.post("main", { kind: "emit", event: "sync-request", payload: null });

/** The status line once the save was stored for good, whatever the sync has said since. */
const shownSaved = async (program) => /^(저장됨|로컬 저장됨)/.test(await quickStatus(program));
const count = (list, item) => list.filter((entry) => entry === item).length;
const backupsHoldNote = (profile, text) => backupsHold(profile, (backup) => backup.notes.some((note) => note.content === text));

describe("kills after a quick note while the script service refuses it, restarts while it answers", () => {
  test("every saved note reaches the service once and is stored once; no local note is left", async () => {
    const service = await startScriptService();
    const profile = makeProfile();
    const start = () => startMain({ profile, args: [service.transportFlag] });
    let program = await start();
    try {
      await useScriptService(program, service);
      await program.exit(0);
      program = await start();
      const typed = [];
      const saved = new Set();
      for (const [trial, delay] of killDelays(5).entries()) {
        const text = `service ${trial} 메모`;
        typed.push(text);
        await service.replies([{ json: { success: false, error: "잠시 후 다시 시도해 주세요." }, times: 1000 }]);
        await typeQuickNote(program, text);
        const tree = program.processTree();
        press("ctrl+Return");
        if (await crashAfter(program, tree, delay, () => shownSaved(program))) saved.add(text);
        if (backupsHoldNote(profile, text)) saved.add(text);
        await service.replies([]);
        program = await start();
        await requestSync(program);
        await waitFor(async () => (await storedQueue(program)).length === 0, { what: `the queue to drain after a kill at ${delay} ms` });
        const remote = (await service.state()).notes.map((note) => note.content);
        const stored = await storedNotes(program);
        assert.deepEqual(stored.filter((note) => note.id.startsWith("local-")).map((note) => note.content), [], "notes left with a local id");
        const contents = stored.map((note) => note.content);
        for (const text of typed) {
          const expected = saved.has(text) ? 1 : Math.min(count(contents, text), 1);
          assert.deepEqual([count(remote, text), count(contents, text)], [expected, expected], `${text} in the service and the store`);
        }
      }
    } finally {
      await program.kill();
      service.stop();
    }
  });
});

describe("kills after a quick note in cloud mode whose pass refreshes the login", () => {
  test("the note reaches Drive and stays after another device's change, and the login still works", async () => {
    const standins = await startCloudStandins();
    const profile = cloudProfile();
    const start = () => startMain({ profile, binary: STANDIN_PROGRAM });
    let program = await start();
    const dataFile = async () => (await standins.drive.files()).find((file) => file.name === "plumquill-data.json");
    try {
      await connectAccount(program);
      await program.exit(0);
      program = await start();
      const saved = new Set();
      for (const [trial, delay] of killDelays(4).entries()) {
        const text = `cloud ${trial} 메모`;
        await standins.backend.expireAccess();
        const refreshes = (await standins.backend.requests("token-refresh")).length;
        await typeQuickNote(program, text);
        const tree = program.processTree();
        press("ctrl+Return");
        // The pass the hidden window asks for needs the backend, whose token has expired.
        await waitFor(async () => (await standins.backend.requests("token-refresh")).length > refreshes, { what: "the login's refresh" });
        if (await crashAfter(program, tree, delay, () => shownSaved(program))) saved.add(text);
        if (backupsHoldNote(profile, text)) saved.add(text);
        program = await start();
        await requestSync(program);
        await waitFor(async () => (await storedQueue(program)).length === 0 || !(await storedJson(program, "plumquill-cloud-session-v1")), {
          timeout: 60_000,
          what: "the restart's pass",
        });
        assert.ok((await storedJson(program, "plumquill-cloud-session-v1"))?.access_token, `signed in after a kill ${delay} ms after the refresh`);
        // Another device adds a note; the next pass takes Drive's content as it is.
        const file = await dataFile();
        const snapshot = JSON.parse(file.content);
        snapshot.notes.push({ ...snapshot.notes[0], id: `phone-${trial}`, content: `phone ${trial}` });
        await standins.drive.write(file.id, snapshot);
        await requestSync(program);
        await waitFor(async () => (await storedNotes(program)).some((note) => note.id === `phone-${trial}`), {
          timeout: 60_000,
          what: "the other device's note",
        });
        const remote = JSON.parse((await dataFile()).content).notes.map((note) => note.content);
        const stored = (await storedNotes(program)).map((note) => note.content);
        for (const note of saved) assert.deepEqual([count(remote, note), count(stored, note)], [1, 1], `${note} in Drive and the store`);
      }
    } finally {
      await program.kill();
      standins.stop();
    }
  });
});

describe("kills after a category rename is saved", () => {
  test("the new name is in force after the restart", async () => {
    const profile = makeProfile();
    let program = await startMain({ profile });
    const managerShown = () => program.eval("viewer", 'return document.getElementById("categoryManagerPanel").classList.contains("show");');
    try {
      for (const [trial, delay] of killDelays(4).entries()) {
        const name = `이름 ${trial}`;
        await program.open("viewer");
        await program.started("viewer");
        await clickOn(program, "viewer", "#categoryManageButton");
        await waitFor(managerShown, { what: "the category manager" });
        await program.eval(
          "viewer",
          `const field = document.querySelector("#categoryRows .category-row:nth-child(3) input[type=text]");
           field.value = ${JSON.stringify(name)};
           field.dispatchEvent(new Event("input", { bubbles: true }));
           document.getElementById("categorySaveButton").scrollIntoView({ block: "center" });
           return true;`,
        );
        const tree = program.processTree();
        await clickOn(program, "viewer", "#categorySaveButton");
        let saved = await crashAfter(program, tree, delay, async () => !(await managerShown()));
        saved ||= backupsHold(profile, (backup) => backup.categories[2]?.name === name);
        program = await startMain({ profile });
        const categories = await storedJson(program, "plumquill-categories");
        if (saved) assert.equal(categories?.[2]?.name, name, `the name after a kill ${delay} ms after the save`);
      }
    } finally {
      await program.kill();
    }
  });
});

/** Whether this test may mount a file system (as root, or with the capability to). */
function canMount() {
  const probe = fs.mkdtempSync("/tmp/plumquill-mount-");
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=64k", "tmpfs", probe], { stdio: "ignore" });
    execFileSync("umount", [probe]);
    return true;
  } catch {
    return false;
  } finally {
    fs.rmdirSync(probe);
  }
}

const other = await otherUser();

describe("a quick note whose backup cannot be written", () => {
  const filler = (folder) => path.join(folder, "filler");
  const cases = [
    {
      name: "the disk is full",
      skip: !canMount() && "mounting a small file system needs root",
      // A 64 KiB file system of the owner's own at the recovery folder, filled to the last byte.
      refuse: (folder) => {
        fs.mkdirSync(folder, { mode: 0o700 });
        execFileSync("mount", ["-t", "tmpfs", "-o", `size=64k,mode=0700,uid=${process.getuid()},gid=${process.getgid()}`, "tmpfs", folder]);
        try {
          fs.writeFileSync(filler(folder), Buffer.alloc(1 << 20));
        } catch (error) {
          if (error.code !== "ENOSPC") throw error;
        }
      },
      repair: (folder) => fs.rmSync(filler(folder)),
      release: (folder) => execFileSync("umount", [folder]),
      error: /^메모 저장 실패: \S/,
    },
    {
      name: "the recovery folder is a file",
      refuse: (folder) => fs.writeFileSync(folder, ""),
      repair: (folder) => fs.rmSync(folder),
      error: /^메모 저장 실패: \S/,
    },
    {
      name: "the recovery folder is another user's",
      skip: !other && NO_OTHER_USER,
      refuse: (folder) => {
        fs.mkdirSync(folder, { mode: 0o700 });
        fs.chownSync(folder, other.uid, other.gid);
      },
      repair: (folder) => fs.chownSync(folder, process.getuid(), process.getgid()),
      error: (folder) => `메모 저장 실패: 다른 사용자 소유의 폴더라 사용할 수 없습니다: ${folder}`,
    },
  ];
  for (const { name, skip = false, refuse, repair, release = () => {}, error } of cases) {
    test(`${name}: the window keeps its text and says why; the next save is written, once`, { skip }, async () => {
      const profile = makeProfile();
      const folder = recoveryDir(profile);
      fs.mkdirSync(path.dirname(folder), { recursive: true, mode: 0o700 });
      refuse(folder);
      let program = await startMain({ profile });
      try {
        const text = "백업 실패 메모";
        await typeQuickNote(program, text);
        press("ctrl+Return");
        const status = await waitFor(async () => {
          const line = await quickStatus(program);
          return line.startsWith("메모 저장 실패") && line;
        }, { what: "the failure in the status line" });
        if (typeof error === "function") assert.equal(status, error(folder));
        else assert.match(status, error);
        assert.equal((await program.window("main"))?.visible, true, "the quick window stays");
        assert.equal(await quickText(program), text);

        repair(folder);
        press("ctrl+Return");
        await waitFor(async () => (await quickStatus(program)).startsWith("저장됨"), { what: "저장됨" });
        assert.ok(backupsHoldNote(profile, text), "a backup holds the note");
        await program.crash();
        program = await startMain({ profile });
        assert.equal(count((await storedNotes(program)).map((note) => note.content), text), 1);
      } finally {
        await program.kill();
        release(folder);
      }
    });
  }
});
