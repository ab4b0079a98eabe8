// The quick-note road end to end: the global shortcut, the text typed, Ctrl+Enter, until
// the backup file holding the note is on disk; with 100, 1,000 and 5,000 notes in the
// store, with main alone (beside it only the hidden spare quick window, built a second
// after main loads, so each change reaches two pages) and with all 24 windows open. Beside
// each: a plain write + fsync + rename of that backup's bytes (the disk's own cost), and for
// 24 windows the same store with main and its spare, so the table shows whether the cost
// follows the notes or notes × windows; and the longest the event loop was held meanwhile
// (shortcuts wait that long), as every window is handed the change.
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { press } from "../tests/e2e/lib/desktop.mjs";
import { bindKeys, recoveryDir, typeQuickNote } from "../tests/e2e/lib/quick_note.mjs";
import { fillStoreScript } from "./notes.mjs";
import { plainWrite } from "./plain_write.mjs";
import { record } from "./report.mjs";
import { percentile } from "./stats.mjs";

const ROUNDS = 10;
const SIZES = [100, 1_000, 5_000];
const HANGUL = "메모";
const ALL_WINDOWS = [
  ...Array.from({ length: 8 }, (_, i) => `quick-${i + 2}`),
  "banner-1", "banner-2", "banner-3", "viewer", "board", "category-1", "unclassified",
  ...Array.from({ length: 8 }, (_, i) => `category-${i + 2}`),
];
const ms = (value) => `${value.toFixed(0)} ms`;
const poll = { interval: 2, timeout: 60_000 };

// The first backup file that appears and holds `content`: the time its name was first seen.
async function backupWith(profile, known, content) {
  const folder = recoveryDir(profile);
  for (;;) {
    const names = fs.existsSync(folder) ? fs.readdirSync(folder) : [];
    const seen = performance.now();
    for (const name of names) {
      if (known.has(name) || !name.startsWith("local-backup-") || !name.endsWith(".json")) continue;
      known.add(name); // renamed into place whole: read once
      const file = path.join(folder, name);
      const bytes = fs.readFileSync(file);
      if (JSON.parse(bytes).notes.some((note) => note.content === content)) return { seen, bytes };
    }
    await sleep(2);
  }
}

async function road(notes, windows) {
  const program = await startProgram();
  try {
    await program.started("main");
    await program.eval("main", fillStoreScript(notes));
    if (windows > 1) {
      for (const label of ALL_WINDOWS.slice(0, windows - 1)) {
        await program.open(label);
        await program.pageReady(label);
      }
      await sleep(2000); // every page has drawn its lists
    }
    const plainFolder = fs.mkdtempSync(path.join(program.profile.root, "plain-"));
    const known = new Set(fs.existsSync(recoveryDir(program.profile)) ? fs.readdirSync(recoveryDir(program.profile)) : []);
    const afterSave = [];
    const plains = [];
    const gaps = []; // the longest the event loop was held, over each round and the change it sent
    for (let round = -1; round < ROUNDS; round++) {
      await sleep(600); // the previous round's saves are done
      const gap = await program.loopGap();
      if (round > 0) gaps.push(gap);
      const text = `${HANGUL} ${round} quick note`;
      await typeQuickNote(program, text, poll);
      const saved = performance.now();
      press("ctrl+Return");
      const { seen, bytes } = await backupWith(program.profile, known, text);
      const plain = plainWrite(plainFolder, bytes, round + 1);
      await waitFor(async () => (await program.window("main"))?.visible === false, { ...poll, what: "main hidden" });
      if (round < 0) continue; // warm-up
      afterSave.push(seen - saved);
      plains.push(plain);
    }
    await sleep(600);
    gaps.push(await program.loopGap());
    return { p50: percentile(afterSave, 50), p95: percentile(afterSave, 95), plain: percentile(plains, 50), gap: Math.max(...gaps) };
  } finally {
    await program.kill();
  }
}

bindKeys(HANGUL); // once, outside the timed rounds
console.log(`quick note, Ctrl+Enter -> backup file with the note on disk (${ROUNDS} rounds each):`);
for (const notes of SIZES) {
  const alone = await road(notes, 1);
  const all = await road(notes, 24);
  console.log(
    `  ${String(notes).padStart(5)} notes: main + spare p50 ${ms(alone.p50)} (p95 ${ms(alone.p95)}), 24 windows p50 ${ms(all.p50)} ` +
      `(p95 ${ms(all.p95)}); plain write of the backup ${ms(alone.plain)}; longest event-loop gap ${ms(alone.gap)} / ${ms(all.gap)}`,
  );
  const count = notes.toLocaleString("en-US");
  record({
    figure: `Ctrl+Enter -> backup on disk, ${count} notes, main + spare quick window, p50`,
    value: alone.p50,
    baseline: { name: "plain write+fsync+rename", value: alone.plain },
  });
  record({
    figure: `Ctrl+Enter -> backup on disk, ${count} notes, 24 windows, p50`,
    value: all.p50,
    baseline: { name: "main + spare quick window", value: alone.p50 },
    goal: notes === 5_000 ? { max: 350, text: "<= 350 ms" } : null,
  });
  if (notes === 5_000) {
    record({
      figure: "  event-loop gap during those saves, 24 windows (max)",
      value: all.gap,
      baseline: { name: "main + spare quick window", value: alone.gap },
      goal: { max: 50, text: "<= 50 ms" },
    });
  }
}
