// Windows: showing a hidden, pre-loaded window against building a new one, and the
// memory (PSS) of the whole process tree with `main` alone and with nine windows open.
import fs from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

import { descendants, startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { median } from "./stats.mjs";

const ROUNDS = 5;
const ms = (value) => `${value.toFixed(0)} ms`;
const mb = (kib) => `${(kib / 1024).toFixed(0)} MB`;

// The next frame the page draws: a hidden page draws none.
const nextFrame = (program, label) =>
  program.eval(label, "await new Promise((resolve) => requestAnimationFrame(() => resolve())); return true;");

async function visible(program, label) {
  await waitFor(async () => (await program.window(label))?.visible, { interval: 5, what: `${label} visible` });
}

function pssKiB(pid) {
  let total = 0;
  for (const p of [pid, ...descendants(pid).map((d) => d.pid)]) {
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]);
    } catch {
      // a helper that ended meanwhile
    }
  }
  return total;
}

async function showVersusBuild() {
  const program = await startProgram();
  try {
    await program.pageReady("main");
    await program.open("quick-2");
    await program.pageReady("quick-2");
    await visible(program, "quick-2");
    const shown = [];
    for (let i = 0; i < ROUNDS; i++) {
      await program.hide("quick-2");
      await waitFor(async () => !(await program.window("quick-2")).visible, { what: "quick-2 hidden" });
      await sleep(300);
      const start = performance.now();
      await program.show("quick-2");
      await nextFrame(program, "quick-2");
      shown.push(performance.now() - start);
    }
    const built = [];
    for (const label of ["quick-4", "quick-5", "quick-6", "quick-7", "quick-8"].slice(0, ROUNDS)) {
      await sleep(300);
      const start = performance.now();
      await program.open(label);
      await waitFor(() => program.eval(label, 'return document.readyState === "complete"'), { interval: 5, what: label });
      await visible(program, label);
      await nextFrame(program, label);
      built.push(performance.now() - start);
    }
    return { shown: median(shown), built: median(built) };
  } finally {
    await program.kill();
  }
}

async function memory() {
  const program = await startProgram();
  try {
    await program.pageReady("main");
    await sleep(3000);
    const alone = pssKiB(program.pid);
    for (const label of ["quick-2", "quick-3", "quick-4", "quick-5", "quick-6", "quick-7", "quick-8", "quick-9"]) {
      await program.open(label);
      await program.pageReady(label);
    }
    await sleep(3000);
    return { alone, nine: pssKiB(program.pid), processes: descendants(program.pid).length + 1 };
  } finally {
    await program.kill();
  }
}

const time = await showVersusBuild();
const pss = await memory();
console.log(`windows: show a hidden pre-loaded window  ${ms(time.shown).padStart(8)}   (median of ${ROUNDS})`);
console.log(`windows: build a new window and show it   ${ms(time.built).padStart(8)}   (median of ${ROUNDS})  ${(time.built / time.shown).toFixed(1)}x slower`);
console.log(`memory:  PSS of the process tree, main alone     ${mb(pss.alone).padStart(7)}`);
console.log(`memory:  PSS of the process tree, nine windows   ${mb(pss.nine).padStart(7)}   (${pss.processes} processes)  +${mb((pss.nine - pss.alone) / 8)} per window`);
