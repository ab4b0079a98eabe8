// The quick-note road end to end: the global shortcut, the text typed, Ctrl+Enter, until
// the backup file holding the note is on disk; p50 and p95 over the rounds, and the part
// from Ctrl+Enter to the file alone.
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { percentile } from "./stats.mjs";
import { backupFiles, bindKeys, newBackupWith, quickInputFocused, quickText, typeText, watchQuickFocus } from "../tests/e2e/lib/quick_note.mjs";
import { press } from "../tests/e2e/lib/desktop.mjs";

const ROUNDS = 20;
const HANGUL = "메모";
const ms = (value) => `${value.toFixed(0)} ms`;
const poll = { interval: 2, timeout: 30_000 };

const program = await startProgram();
try {
  await program.pageReady("main");
  await waitFor(() => program.eval("main", 'return document.body.dataset.started === "1";'), { what: "main's start-up" });
  bindKeys(HANGUL); // once, outside the timed rounds
  const total = [];
  const afterSave = [];
  for (let round = 0; round < ROUNDS; round++) {
    await sleep(400); // the previous round's window is gone and its page idle
    const text = `${HANGUL} ${round} quick note`;
    const before = backupFiles(program.profile);
    await watchQuickFocus(program);
    const start = performance.now();
    press("ctrl+alt+n");
    await quickInputFocused(program, poll);
    typeText(text);
    await waitFor(async () => (await quickText(program)) === text, {
      ...poll,
      what: `the typed text of round ${round}`,
    });
    const saved = performance.now();
    press("ctrl+Return");
    await waitFor(() => newBackupWith(program.profile, before, text), { ...poll, what: "the backup file" });
    const done = performance.now();
    total.push(done - start);
    afterSave.push(done - saved);
    await waitFor(async () => (await program.window("main"))?.visible === false, { ...poll, what: "main hidden" });
  }
  console.log(`quick note, shortcut to backup on disk (${ROUNDS} rounds): p50 ${ms(percentile(total, 50))}, p95 ${ms(percentile(total, 95))}`);
  console.log(`quick note, Ctrl+Enter to backup on disk: p50 ${ms(percentile(afterSave, 50))}, p95 ${ms(percentile(afterSave, 95))}`);
} finally {
  await program.kill();
}
