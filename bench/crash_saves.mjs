// Kills of the whole program (UI and WebKit processes at once, as a power cut) at moments
// spread from 0 ms to 1 s after a quick note shows "저장됨", each followed by a restart: how
// many of the notes shown as saved are missing afterwards. The goal is none.
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, startMain } from "../tests/e2e/lib/program.mjs";
import { bindKeys, saveQuickNote, storedNotes } from "../tests/e2e/lib/quick_note.mjs";
import { record } from "./report.mjs";

const TRIALS = 30;
const LONGEST = 1000;
const delays = Array.from({ length: TRIALS }, (_, i) => Math.round((i * LONGEST) / (TRIALS - 1)));

bindKeys("저장메모");
const profile = makeProfile();
const lost = [];
let program = await startMain({ profile });
try {
  for (const [trial, delay] of delays.entries()) {
    const text = `저장 ${trial} 메모`;
    await saveQuickNote(program, text, { interval: 2 });
    const tree = program.processTree();
    await sleep(delay);
    await program.crash(tree);
    program = await startMain({ profile });
    const contents = new Set((await storedNotes(program)).map((note) => note.content));
    if (!contents.has(text)) lost.push(delay);
  }
} finally {
  await program.kill();
}
console.log(
  `kill of the whole program 0-${LONGEST} ms after 저장됨, then a restart: ${lost.length} of ${TRIALS} notes lost` +
    (lost.length ? ` (killed after ${lost.join(", ")} ms)` : ""),
);
record({
  figure: `notes lost to a kill 0-${LONGEST} ms after 저장됨, of ${TRIALS} trials`,
  value: lost.length,
  unit: "notes",
  goal: { max: 0, text: "none" },
});
