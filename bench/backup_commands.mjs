// The page's backup commands with a 10,000-note store: `save_local_backup` and
// `load_local_backup` called from main's page through the bridge as the page calls them
// (timed in the page, from the call until its answer is read), beside a plain
// write + fsync + rename of the backup's own bytes, and the longest time the event loop
// was kept from other work meanwhile (shortcuts and windows wait that long), beside the
// longest such time over as long a spell with no call (what the busy machine alone costs).
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram } from "../tests/e2e/lib/program.mjs";
import { backupFiles, recoveryDir } from "../tests/e2e/lib/quick_note.mjs";
import { makeNotes } from "./notes.mjs";
import { plainWrite } from "./plain_write.mjs";
import { record } from "./report.mjs";
import { median } from "./stats.mjs";

const NOTES = 10_000;
const ROUNDS = 10;
const ms = (value) => `${value.toFixed(0)} ms`;

// Runs in main's page: one command through the bridge, timed there.
const timedCall = (name, args) =>
  `const message = JSON.stringify({ args: ${args}, kind: "invoke", name: ${JSON.stringify(name)}, window: "main" });
   const start = performance.now();
   const reply = JSON.parse(await window.webkit.messageHandlers.plumquill.postMessage(message));
   const took = performance.now() - start;
   if ("error" in reply) throw new Error(reply.error);
   return { took, notes: Array.isArray(reply.ok?.notes) ? reply.ok.notes.length : null };`;

const program = await startProgram();
try {
  await program.pageReady("main");
  await program.eval("main", `window.__benchPayload = { schemaVersion: 1, savedAt: new Date().toISOString(),
    notes: (${makeNotes.toString()})(${NOTES}), categories: [] }; return true;`);
  const plainFolder = fs.mkdtempSync(path.join(program.profile.root, "plain-"));
  const saves = [];
  const loads = [];
  const plains = [];
  let saveGap = 0;
  let loadGap = 0;
  let idleGap = 0;
  let bytes;
  for (let round = -1; round < ROUNDS; round++) {
    await sleep(200);
    await program.loopGap();
    const saved = await program.eval("main", timedCall("save_local_backup", "{ payload: window.__benchPayload }"));
    const savedGap = await program.loopGap();
    const newest = backupFiles(program.profile).sort().at(-1);
    bytes = fs.readFileSync(path.join(recoveryDir(program.profile), newest));
    const plain = plainWrite(plainFolder, bytes, round + 1);
    await sleep(200);
    await program.loopGap();
    const loaded = await program.eval("main", timedCall("load_local_backup", "{}"));
    const loadedGap = await program.loopGap();
    await sleep(200);
    await program.loopGap();
    await sleep(Math.max(saved.took, loaded.took));
    const idle = await program.loopGap();
    if (loaded.notes !== NOTES) throw new Error(`load_local_backup answered ${loaded.notes} notes`);
    if (round < 0) continue; // warm-up
    saves.push(saved.took);
    loads.push(loaded.took);
    plains.push(plain);
    saveGap = Math.max(saveGap, savedGap);
    loadGap = Math.max(loadGap, loadedGap);
    idleGap = Math.max(idleGap, idle);
  }
  const plain = median(plains);
  const mb = (bytes.length / 1e6).toFixed(2);
  console.log(`backup commands, ${NOTES} notes (${mb} MB), median of ${ROUNDS} calls from main's page:`);
  console.log(`  save_local_backup ${ms(median(saves))}, load_local_backup ${ms(median(loads))}`);
  console.log(`  plain write+fsync+rename of the same bytes ${ms(plain)}`);
  console.log(`  longest event-loop gap: during saves ${ms(saveGap)}, during loads ${ms(loadGap)}, with no call ${ms(idleGap)}`);
  const baseline = { name: "plain write+fsync+rename", value: plain };
  record({ figure: "page -> save_local_backup, 10,000 notes", value: median(saves), baseline, goal: { ratio: 6, text: "<= 6x plain" } });
  const idleLoop = { name: "no call, as long", value: idleGap };
  record({ figure: "  event-loop gap during those saves (max)", value: saveGap, baseline: idleLoop, goal: { max: 50, text: "<= 50 ms" } });
  record({ figure: "page -> load_local_backup, 10,000 notes", value: median(loads), baseline, goal: { max: 300, text: "<= 300 ms" } });
  record({ figure: "  event-loop gap during those loads (max)", value: loadGap, baseline: idleLoop, goal: { max: 50, text: "<= 50 ms" } });
} finally {
  await program.kill();
}
