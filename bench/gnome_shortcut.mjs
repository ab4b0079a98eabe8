// The quick-note shortcut on GNOME on Wayland (tests/wayland/with-gnome-session: headless
// GNOME Shell, Xwayland, GNOME's shortcut daemon), keys sent through the compositor: from
// the key press until the text box of the hidden, pre-loaded main has the focus (noted by
// the page itself), over 30 presses, with a native Wayland window in front and with an X11
// one: in both GNOME's own shortcut (made from the viewer's offer) takes the keys before any
// window and runs `--open-quick` as a second launch. Beside them, the same under Xvfb and
// openbox, which shortcut_latency.mjs measured earlier in this run.
import fs from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, startMain, waitFor } from "../tests/e2e/lib/program.mjs";
import { RemoteKeys, sessionEnv, startMediaKeys, startWitness } from "../tests/wayland/gnome.mjs";
import { record } from "./report.mjs";
import { percentile } from "./stats.mjs";

const PRESSES = 30;
const summary = (values) => `p50 ${percentile(values, 50).toFixed(1)} ms, p95 ${percentile(values, 95).toFixed(1)} ms`;

const watchFocus = (program) =>
  program.eval(
    "main",
    `window.__benchFocusedAt = 0;
     if (!window.__benchWatched) {
       window.__benchWatched = true;
       const mark = () => {
         if (!window.__benchFocusedAt && document.hasFocus() && document.activeElement?.id === "noteInput") window.__benchFocusedAt = performance.timeOrigin + performance.now();
       };
       window.addEventListener("focus", mark, true);
       document.addEventListener("focusin", mark);
     }
     return true;`,
  );

async function presses(program, keys) {
  const times = [];
  for (let i = 0; i < PRESSES; i++) {
    await watchFocus(program);
    const start = performance.timeOrigin + performance.now();
    await keys.press("ctrl+alt+n");
    const focused = await waitFor(() => program.eval("main", "return window.__benchFocusedAt"), { interval: 2, what: "main focused" });
    times.push(focused - start);
    await keys.press("escape");
    await waitFor(async () => (await program.window("main")).visible === false, { interval: 5, what: "main hidden" });
    await sleep(300);
  }
  return times;
}

// The Xvfb + openbox figure recorded earlier in this run.
function xvfbFocused() {
  const file = process.env.BENCH_RESULTS;
  const rows = file && fs.existsSync(file) ? fs.readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line)) : [];
  return rows.find((row) => row.baseline?.name === "hidden main, focused")?.baseline.value ?? null;
}

const keys = await RemoteKeys.start();
await keys.press("escape"); // out of the overview GNOME Shell starts in
const profile = makeProfile();
const mediaKeys = await startMediaKeys(profile);
const program = await startMain({ profile, env: sessionEnv() });
const witnesses = [];
try {
  await program.started("viewer");
  await program.eval("viewer", 'document.getElementById("desktopShortcutButton").click(); return true;');
  await waitFor(() => program.eval("viewer", 'return !document.getElementById("desktopShortcutMade").hidden;'), { what: "the shortcut made" });
  await program.hide("viewer");
  const results = {};
  for (const backend of ["wayland", "x11"]) {
    witnesses.push(await startWitness(backend));
    results[backend] = await presses(program, keys);
  }
  console.log(`GNOME on Wayland, key press -> main's text box focused (${PRESSES} presses, keys through the compositor):`);
  console.log(`  native Wayland window in front: ${summary(results.wayland)}`);
  console.log(`  X11 window in front:            ${summary(results.x11)}`);
  console.log("  (Xvfb + openbox: shortcut_latency.mjs's \"hidden, pre-loaded (main)\", text box focused, above)");
  record({
    figure: "GNOME Wayland: shortcut over a Wayland window -> main focused, p95",
    value: percentile(results.wayland, 95),
    baseline: { name: "Xvfb + openbox, hidden main focused", value: xvfbFocused() },
    goal: { max: 150, text: "<= 150 ms" },
  });
} finally {
  for (const witness of witnesses) witness.kill();
  mediaKeys.kill();
  keys.kill();
  await program.kill();
}
