// Windows: showing a hidden, pre-loaded window against building a new one.
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { median } from "./stats.mjs";

const ROUNDS = 5;
const ms = (value) => `${value.toFixed(0)} ms`;

// The next frame the page draws: a hidden page draws none.
const nextFrame = (program, label) =>
  program.eval(label, "await new Promise((resolve) => requestAnimationFrame(() => resolve())); return true;");

async function visible(program, label) {
  await waitFor(async () => (await program.window(label))?.visible, { interval: 5, what: `${label} visible` });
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

const time = await showVersusBuild();
console.log(`windows: show a hidden pre-loaded window  ${ms(time.shown).padStart(8)}   (median of ${ROUNDS})`);
console.log(`windows: build a new window and show it   ${ms(time.built).padStart(8)}   (median of ${ROUNDS})  ${(time.built / time.shown).toFixed(1)}x slower`);
