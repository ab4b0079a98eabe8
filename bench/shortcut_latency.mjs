// Global shortcut latency: a real Ctrl+Alt+N press (XTest, from one xdotool that reads
// its commands from a pipe, so no process start is timed) until the quick window is on
// screen with its text box focused, over 50 presses, for a hidden pre-loaded window
// (main) and for a newly created one (quick-4, closed after each press).
import { spawn } from "node:child_process";
import readline from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { percentile } from "./stats.mjs";

const PRESSES = 50;
const summary = (values) => `p50 ${percentile(values, 50).toFixed(1)} ms, p95 ${percentile(values, 95).toFixed(1)} ms`;

const FOCUSED = 'return document.hasFocus() && document.activeElement?.tagName === "TEXTAREA"';

const xdotool = spawn("xdotool", ["-"], { stdio: ["pipe", "pipe", "inherit"] });
const xdotoolLines = readline.createInterface({ input: xdotool.stdout });
const nextLine = () => new Promise((resolve) => xdotoolLines.once("line", resolve));

function pressQuick() {
  xdotool.stdin.write("key --delay 0 ctrl+alt+n\n");
}

// How long a command takes to get through the pipe and back: the press's own delay.
async function pipeRoundTrip() {
  const times = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    const line = nextLine();
    xdotool.stdin.write("getmouselocation\n");
    await line;
    times.push(performance.now() - start);
  }
  return times;
}

async function visibility(program, label, visible) {
  await waitFor(async () => ((await program.window(label))?.visible ?? false) === visible, { interval: 5, what: label });
}

// The page itself notes when it first got the focus after a reset, so polling adds nothing
// to the time (the focus chain's later steps focus the text box again).
const watchFocus = (program, label) =>
  program.eval(
    label,
    `window.__benchFocusedAt = 0;
     const mark = () => {
       if (!window.__benchFocusedAt && document.hasFocus() && document.activeElement?.tagName === "TEXTAREA") window.__benchFocusedAt = Date.now();
     };
     window.addEventListener("focus", mark, true);
     document.addEventListener("focusin", mark);
     return true;`,
  );

async function hiddenPreloaded(program) {
  await watchFocus(program, "main");
  const times = [];
  for (let i = 0; i < PRESSES; i++) {
    await program.eval("main", "window.__benchFocusedAt = 0; return true;");
    const start = Date.now();
    pressQuick();
    const focusedAt = await waitFor(() => program.eval("main", "return window.__benchFocusedAt"), {
      interval: 2,
      what: "main focused",
    });
    times.push(focusedAt - start);
    await program.post("main", { kind: "invoke", name: "hide_window", args: {} });
    await visibility(program, "main", false);
    await sleep(150);
  }
  return times;
}

// A window built by the press: its page loads, shows it and focuses its text box.
async function newlyCreated(program) {
  const times = [];
  for (let i = 0; i < PRESSES; i++) {
    const start = Date.now();
    pressQuick();
    await waitFor(() => program.eval("quick-4", FOCUSED).catch(() => false), { interval: 5, what: "quick-4 focused" });
    times.push(Date.now() - start);
    await program.post("quick-4", { kind: "invoke", name: "hide_window", args: {} });
    await waitFor(async () => !(await program.window("quick-4")), { interval: 5, what: "quick-4 closed" });
    await sleep(300);
  }
  return times;
}

const program = await startProgram();
try {
  await program.pageReady("main");
  const hidden = await hiddenPreloaded(program);

  // main, quick-2 and quick-3 stay up, so every press reaches quick-4, which closes when dismissed.
  for (const label of ["main", "quick-2", "quick-3"]) {
    pressQuick();
    await visibility(program, label, true);
    await program.pageReady(label);
    await waitFor(() => program.eval(label, FOCUSED), { what: `${label} focused` });
  }
  const created = await newlyCreated(program);

  console.log(`shortcut latency, key press -> quick window shown with its text box focused (${PRESSES} presses):`);
  console.log(`  hidden, pre-loaded (main):    ${summary(hidden)}`);
  console.log(`  newly created (quick-4):      ${summary(created)}`);
  console.log(`  ratio at p50: ${(percentile(created, 50) / percentile(hidden, 50)).toFixed(1)}x`);
  console.log(`  xdotool pipe round trip:      ${summary(await pipeRoundTrip())}`);
} finally {
  xdotool.stdin.end();
  await program.kill();
}
