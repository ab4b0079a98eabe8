// Global shortcut latency: a real Ctrl+Alt+N press (XTest, from one xdotool that reads
// its commands from a pipe, so no process start is timed) until the quick window is on
// screen and focused, over 50 presses, for a hidden pre-loaded window (main) and for a
// new one (quick-4, closed after each press; the program builds the next one ahead as its
// spare, and each press waits for it). Each is timed three ways: by the window's map
// event, by the window manager making it the active window (both seen as they happen,
// bench/x_events.cpp), and by the page noting when its text box got the focus (polled for
// a window that the press itself builds, whose page is not there before it). Beside
// them, xpad (a native note program) asked for a new note (`xpad --new`, a process start
// included) until that note's window maps.
import { execFileSync, spawn } from "node:child_process";
import readline from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, profileEnv, startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { record } from "./report.mjs";
import { percentile } from "./stats.mjs";
import { wallNow, watchX } from "./x_watch.mjs";

const PRESSES = 50;
const summary = (values) => `p50 ${percentile(values, 50).toFixed(1)} ms, p95 ${percentile(values, 95).toFixed(1)} ms`;

const FOCUSED = 'return document.hasFocus() && document.activeElement?.tagName === "TEXTAREA"';

const xdotool = spawn("xdotool", ["-"], { stdio: ["pipe", "pipe", "inherit"] });
const xdotoolLines = readline.createInterface({ input: xdotool.stdout });
const nextLine = () => new Promise((resolve) => xdotoolLines.once("line", resolve));

function pressQuick() {
  const at = wallNow();
  xdotool.stdin.write("key --delay 0 ctrl+alt+n\n");
  return at;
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
       if (!window.__benchFocusedAt && document.hasFocus() && document.activeElement?.tagName === "TEXTAREA") window.__benchFocusedAt = performance.timeOrigin + performance.now();
     };
     window.addEventListener("focus", mark, true);
     document.addEventListener("focusin", mark);
     return true;`,
  );

const timings = () => ({ mapped: [], active: [], focused: [] });

async function hiddenPreloaded(program, x) {
  await watchFocus(program, "main");
  const { xid } = await program.window("main");
  const times = timings();
  for (let i = 0; i < PRESSES; i++) {
    await program.eval("main", "window.__benchFocusedAt = 0; return true;");
    const start = pressQuick();
    const mapped = await x.next((e) => e.kind === "map" && e.xid === xid, start);
    const active = await x.next((e) => e.kind === "active" && e.xid === xid, start);
    const focusedAt = await waitFor(() => program.eval("main", "return window.__benchFocusedAt"), { interval: 2, what: "main focused" });
    times.mapped.push(mapped.at - start);
    times.active.push(active.at - start);
    times.focused.push(focusedAt - start);
    await program.post("main", { kind: "invoke", name: "hide_window", args: {} });
    await visibility(program, "main", false);
    await sleep(150);
  }
  return times;
}

// The spare quick-4 the program builds after each close, hidden, with its page started.
const spareReady = async (program) =>
  (await program.window("quick-4"))?.visible === false &&
  (await program.eval("quick-4", 'return document.body.dataset.started === "1"').catch(() => false));

// A new quick-4 for each press: the spare the program built once the last one closed, shown
// by the press (a program without spares builds it at the press; its page shows it).
async function newlyCreated(program, x, spares) {
  const times = timings();
  for (let i = 0; i < PRESSES; i++) {
    // The spare's page is there before the press: it notes its focus itself, as main's does.
    if (spares) {
      await waitFor(() => spareReady(program), { interval: 20, what: "the spare quick-4" });
      await watchFocus(program, "quick-4");
    }
    const start = pressQuick();
    const mapped = await x.next((e) => e.kind === "map" && e.pid === program.pid && e.windowClass !== "-", start);
    const active = await x.next((e) => e.kind === "active" && e.xid === mapped.xid, start);
    const focused = spares
      ? await waitFor(() => program.eval("quick-4", "return window.__benchFocusedAt"), { interval: 2, what: "quick-4 focused" })
      : await waitFor(() => program.eval("quick-4", FOCUSED).catch(() => false), { interval: 2, what: "quick-4 focused" }).then(wallNow);
    if ((await program.window("quick-4")).xid !== mapped.xid) throw new Error("another window mapped than quick-4");
    times.mapped.push(mapped.at - start);
    times.active.push(active.at - start);
    times.focused.push(focused - start);
    await program.post("quick-4", { kind: "invoke", name: "hide_window", args: {} });
    // Closed; the next spare quick-4 may already be there in its place.
    await waitFor(async () => (await program.window("quick-4"))?.xid !== mapped.xid, { interval: 5, what: "quick-4 closed" });
    await sleep(300);
  }
  return times;
}

// xpad, running, asked for new notes by a second `xpad --new`, until the new window maps.
async function xpadNew(x) {
  const env = profileEnv(makeProfile());
  const xpad = spawn("xpad", [], { env, stdio: "ignore" });
  try {
    const first = await x.next((e) => e.kind === "map" && e.pid === xpad.pid && e.windowClass !== "-", 0);
    const seen = new Set([first.xid]);
    await sleep(1000);
    const times = [];
    for (let i = 0; i < 20; i++) {
      const start = wallNow();
      execFileSync("xpad", ["--new"], { env, stdio: "ignore" });
      const mapped = await x.next((e) => e.kind === "map" && e.pid === xpad.pid && e.windowClass !== "-" && !seen.has(e.xid), start);
      seen.add(mapped.xid);
      times.push(mapped.at - start);
      await sleep(300);
    }
    return times;
  } finally {
    xpad.kill();
  }
}

const x = await watchX();
const program = await startProgram();
try {
  await program.pageReady("main");
  const hidden = await hiddenPreloaded(program, x);

  // main, quick-2 and quick-3 stay up, so every press reaches quick-4, which closes when dismissed.
  for (const label of ["main", "quick-2", "quick-3"]) {
    pressQuick();
    await visibility(program, label, true);
    await program.pageReady(label);
    await waitFor(() => program.eval(label, FOCUSED), { what: `${label} focused` });
  }
  // A program that builds spares has built quick-4 hidden by now.
  const spares = await waitFor(() => spareReady(program), { timeout: 10_000, what: "a spare" }).then(
    () => true,
    () => false,
  );
  console.log(
    `spare quick window: ${spares ? "built before each press (its focus noted by its page)" : "none (each press builds quick-4; its focus polled)"}`,
  );
  const created = await newlyCreated(program, x, spares);
  await program.kill();
  const xpad = await xpadNew(x);

  console.log(`shortcut latency, key press -> quick window shown and focused (${PRESSES} presses):`);
  for (const [name, times] of [["hidden, pre-loaded (main)", hidden], ["newly created (quick-4)", created]]) {
    console.log(`  ${name}:`);
    console.log(`    mapped (map event):           ${summary(times.mapped)}`);
    console.log(`    active (window manager):      ${summary(times.active)}`);
    console.log(`    text box focused (page):      ${summary(times.focused)}`);
  }
  console.log(`  xpad --new until its window maps: ${summary(xpad)}`);
  console.log(`  xdotool pipe round trip:      ${summary(await pipeRoundTrip())}`);
  const goal = { max: 100, text: "<= 100 ms" };
  const shownHidden = { name: "hidden main, map", value: percentile(hidden.mapped, 95) };
  record({ figure: "shortcut -> new quick-4 mapped, p95", value: percentile(created.mapped, 95), baseline: shownHidden, goal });
  record({
    figure: "shortcut -> new quick-4 active, p95",
    value: percentile(created.active, 95),
    baseline: { name: "hidden main, active", value: percentile(hidden.active, 95) },
    goal,
  });
  record({
    figure: "shortcut -> new quick-4 text box focused, p95",
    value: percentile(created.focused, 95),
    baseline: { name: "hidden main, focused", value: percentile(hidden.focused, 95) },
    goal,
  });
  record({
    figure: "shortcut -> hidden main mapped, p95",
    value: percentile(hidden.mapped, 95),
    baseline: { name: "xpad --new", value: percentile(xpad, 95) },
    goal: { max: 50, text: "<= 50 ms" },
  });
} finally {
  xdotool.stdin.end();
  x.stop();
  await program.kill();
}
