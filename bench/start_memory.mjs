// Start-up and memory, beside two native note programs of the desktop (xpad, gnote) and the
// platform's floor (bench/blank_view.c: one WebKitGTK view of a blank page), measured in the
// same run:
// - start -> the tray icon docked in a classic X tray (its map event), median of 5
//   starts with the same profile after one to warm the disk cache; the peers until their
//   first window maps.
// - memory: the distinct resident pages of the whole process tree (bench/resident_pages.cpp:
//   every physical page counted once however many of the processes map it; not summed PSS,
//   which moves with whatever else on the machine shares those pages), at start (main and
//   the spare quick window) and with all nine quick windows; the peers and the floor with
//   their first window up. At start also per process: its distinct pages, those no other process of
//   the tree maps, and those no file backs (heaps, JIT code, relocated library data).
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { PROGRAM, descendants, makeProfile, profileEnv, startProgram } from "../tests/e2e/lib/program.mjs";
import { startTray } from "../tests/e2e/lib/desktop.mjs";
import { record } from "./report.mjs";
import { median } from "./stats.mjs";
import { wallNow, watchX } from "./x_watch.mjs";

const STARTS = 5;
const SETTLE = 3000;
const ms = (value) => `${value.toFixed(0)} ms`;
const mb = (kib) => `${(kib / 1024).toFixed(1)} MB`;

function memoryOf(pid) {
  const tree = [{ pid, name: "program" }, ...descendants(pid)];
  const helper = path.join(path.dirname(PROGRAM), "bench", "resident_pages");
  const memory = JSON.parse(execFileSync(helper, tree.map((p) => String(p.pid)), { encoding: "utf8" }));
  memory.perProcess.forEach((p, i) => (p.name = tree[i].name));
  return memory;
}

function stop(child) {
  const helpers = descendants(child.pid).map((d) => d.pid);
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGKILL");
  for (const pid of helpers) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // gone with its parent
    }
  }
  return exited;
}

// Starts `command` until the first map event that `ready` accepts; the times of the
// later starts (the first warms the caches), and the memory of the last one.
async function starts(x, command, args, ready) {
  const env = profileEnv(makeProfile());
  const times = [];
  let memory;
  for (let round = 0; round <= STARTS; round++) {
    await sleep(500);
    const start = wallNow();
    const child = spawn(command, args, { env, stdio: "ignore" });
    const mapped = await x.next((e) => e.kind === "map" && ready(e, child.pid), start, 60_000);
    if (round > 0) times.push(mapped.at - start);
    if (round === STARTS) {
      await sleep(SETTLE);
      memory = memoryOf(child.pid);
    }
    await stop(child);
  }
  return { start: median(times), memory };
}

async function windowsMemory() {
  const program = await startProgram();
  try {
    await program.pageReady("main");
    await sleep(SETTLE);
    const alone = memoryOf(program.pid);
    // The spare quick window is there by now, hidden: the first figure counts it.
    const atStart = (await program.windows()).length;
    const labels = ["quick-2", "quick-3", "quick-4", "quick-5", "quick-6", "quick-7", "quick-8", "quick-9"];
    for (const label of labels) {
      await program.open(label);
      await program.pageReady(label);
    }
    await sleep(SETTLE);
    const nine = memoryOf(program.pid);
    const added = (await program.windows()).length - atStart;
    return { alone, atStart, perWindow: (nine.distinctKiB - alone.distinctKiB) / added, nine };
  } finally {
    await program.kill();
  }
}

const x = await watchX();
const tray = await startTray();
try {
  const own = await starts(x, PROGRAM, [], (e) => e.windowClass.toLowerCase() === "plumquill-tray");
  const peers = {
    xpad: await starts(x, "xpad", [], (e, pid) => e.pid === pid && e.windowClass.toLowerCase() === "xpad"),
    gnote: await starts(x, "gnote", [], (e, pid) => e.pid === pid && e.windowClass !== "-"),
    "blank WebKitGTK view": await starts(x, path.join(path.dirname(PROGRAM), "bench", "blank_view"), [], (e, pid) => e.pid === pid && e.windowClass !== "-"),
  };
  const windows = await windowsMemory();

  console.log(`start-up, median of ${STARTS} starts: tray icon docked ${ms(own.start)}; ` +
    Object.entries(peers).filter(([name]) => name !== "blank WebKitGTK view").map(([name, peer]) => `${name} window ${ms(peer.start)}`).join(", "));
  console.log("memory, distinct resident pages of the process tree (RSS summed, PSS summed):");
  const line = (name, m) => `  ${name.padEnd(26)} ${mb(m.distinctKiB).padStart(9)}  (${mb(m.rssSumKiB)}, ${mb(m.pssSumKiB)}; ${m.processes} processes)`;
  console.log(line(`at start (${windows.atStart} windows)`, windows.alone));
  console.log(line("main and eight quick windows", windows.nine));
  console.log(`  each extra window          ${mb(windows.perWindow).padStart(9)}`);
  console.log("  at start, each process: distinct / only it maps / backed by no file");
  const share = (name, m, only) => `    ${name.padEnd(24)} ${mb(m.distinctKiB).padStart(9)} / ${only} / ${mb(m.anonKiB)}`;
  for (const p of windows.alone.perProcess) console.log(share(p.name, p, mb(p.onlyKiB)));
  console.log(share("the tree", windows.alone, "-"));
  for (const [name, peer] of Object.entries(peers)) console.log(line(name, peer.memory));

  record({ figure: "start -> tray icon ready, median", value: own.start, baseline: { name: "xpad to its window", value: peers.xpad.start }, goal: { max: 400, text: "<= 400 ms" } });
  record({ figure: "  gnote start -> its window (peer)", value: peers.gnote.start });
  record({
    figure: "memory, at start: main and the spare (distinct resident)",
    value: windows.alone.distinctKiB / 1024,
    unit: "MB",
    baseline: { name: "blank WebKitGTK view", value: peers["blank WebKitGTK view"].memory.distinctKiB / 1024 },
    goal: { ratio: 1.1, text: "<= 1.10x the blank view" },
  });
  record({ figure: "  xpad memory (peer)", value: peers.xpad.memory.distinctKiB / 1024, unit: "MB" });
  record({ figure: "  gnote memory (peer)", value: peers.gnote.memory.distinctKiB / 1024, unit: "MB" });
  record({ figure: "memory, each extra window", value: windows.perWindow / 1024, unit: "MB", goal: { max: 4, text: "<= 4 MB" } });
} finally {
  tray.stop();
  x.stop();
}
