// The list windows with an empty store and with 5,000 notes of 300 Korean characters (half
// of them in the first category, the rest spread over the others): a real key press (from
// one xdotool reading a pipe, so no process start is timed) until the window is mapped and
// until it has drawn its first notes (the first frame after its rows are in its page), for
// the board, the viewer and the post-it window of the first category; then the web
// process's memory after one and after many openings and closings of each of them, with 20
// notes beside 5,000.
import { spawn } from "node:child_process";
import fs from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

import { descendants, startMain, waitFor } from "../tests/e2e/lib/program.mjs";
import { fillStoreScript } from "./notes.mjs";
import { record } from "./report.mjs";
import { percentile } from "./stats.mjs";
import { wallNow, watchX } from "./x_watch.mjs";

const ROUNDS = 20;
const OPENINGS = Number(process.env.BENCH_LIST_OPENINGS ?? 50);
const OTHERS = ["미분류", "카테고리 2", "카테고리 3", "업무포털", "쿨 메시지", "카테고리 6", "학급 전달", "수학", "카테고리 9"];
const CATEGORIES = OTHERS.flatMap((other) => ["해야할 일", other]);
const WINDOWS = [
  { label: "board", keys: "ctrl+alt+a", name: "board (Ctrl+Alt+A)" },
  { label: "viewer", keys: "ctrl+alt+m", name: "viewer (Ctrl+Alt+M)" },
  { label: "category-1", keys: "ctrl+super+alt+1", name: "post-it 1 (Ctrl+Super+Alt+1)" },
];
const summary = (values) => `p50 ${percentile(values, 50).toFixed(0)} ms, p95 ${percentile(values, 95).toFixed(0)} ms`;
const mb = (kib) => kib / 1024;

const xdotool = spawn("xdotool", ["-"], { stdio: ["pipe", "ignore", "inherit"] });
function pressKeys(keys) {
  const at = wallNow();
  xdotool.stdin.write(`key --delay 0 ${keys}\n`);
  return at;
}

// The first frame the page draws with something in its lists (a row, a card, or the text of
// an empty list): its wall time, or 0 while there is none. A hidden page draws no frame.
const FIRST_DRAWN = `
  if (!document.querySelector("#notesList > *, #boardArea .board-notes > *")) return 0;
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  return performance.timeOrigin + performance.now();`;

async function openAndDraw(program, x, { label, keys }) {
  const start = pressKeys(keys);
  const mapped = await x.next((e) => e.kind === "map" && e.pid === program.pid && e.windowClass !== "-", start, 60_000);
  const drawn = await waitFor(() => program.eval(label, FIRST_DRAWN).catch(() => 0), { interval: 2, timeout: 60_000, what: `${label} drawn` });
  return { mapped: mapped.at - start, drawn: drawn - start };
}

async function close(program, { label, keys }) {
  const { xid } = await program.window(label);
  pressKeys(keys);
  await waitFor(async () => (await program.window(label))?.xid !== xid, { interval: 5, what: `${label} closed` });
}

/** The web process (every window's pages share it): its resident pages, in KiB. Not its
 *  proportional share, which moves with every other process on the machine that maps the
 *  same library pages: with other WebKit programs running it swung by 20-40 MB between
 *  two openings, about 1 MB an opening over 50. */
function webProcessKiB(program) {
  const web = descendants(program.pid).filter((p) => p.name.startsWith("WebKitWebProces"));
  if (web.length !== 1) throw new Error(`expected one web process, found ${web.length}`);
  const rollup = fs.readFileSync(`/proc/${web[0].pid}/smaps_rollup`, "utf8");
  return Number(/^Rss:\s+(\d+) kB/m.exec(rollup)[1]);
}

async function programWith(notes) {
  const program = await startMain();
  await program.eval("main", fillStoreScript(notes, { korean: 300, categories: CATEGORIES }));
  await sleep(500);
  return program;
}

async function latencies(x, notes) {
  const program = await programWith(notes);
  try {
    const times = {};
    for (const window of WINDOWS) {
      const rounds = { mapped: [], drawn: [] };
      for (let round = -1; round < ROUNDS; round++) {
        const { mapped, drawn } = await openAndDraw(program, x, window);
        if (round >= 0) {
          rounds.mapped.push(mapped);
          rounds.drawn.push(drawn);
        }
        await sleep(200);
        await close(program, window);
        await sleep(300);
      }
      times[window.label] = rounds;
    }
    return times;
  } finally {
    await program.kill();
  }
}

// Openings and closings of one window; the web process measured a second after the first
// closing and after the last.
async function openings(x, notes, window) {
  const program = await programWith(notes);
  try {
    let first = 0;
    for (let opening = 1; opening <= OPENINGS; opening++) {
      await openAndDraw(program, x, window);
      await sleep(100);
      await close(program, window);
      await sleep(opening === 1 || opening === OPENINGS ? 1000 : 300);
      if (opening === 1) first = webProcessKiB(program);
    }
    return { first, last: webProcessKiB(program) };
  } finally {
    await program.kill();
  }
}

const x = await watchX();
try {
  const empty = await latencies(x, 0);
  const full = await latencies(x, 5_000);
  console.log(`list windows, key press -> mapped / first notes drawn (${ROUNDS} openings each):`);
  for (const { label, name } of WINDOWS) {
    for (const [count, times] of [["    0", empty], ["5,000", full]]) {
      console.log(`  ${name.padEnd(30)} ${count} notes: mapped ${summary(times[label].mapped)}; drawn ${summary(times[label].drawn)}`);
    }
    for (const p of [50, 95]) {
      record({
        figure: `${name} key -> first notes drawn, 5,000 notes, p${p}`,
        value: percentile(full[label].drawn, p),
        baseline: { name: "empty store", value: percentile(empty[label].drawn, p) },
        goal: p === 95 ? { max: 300, text: "<= 300 ms" } : null,
      });
    }
  }

  console.log(`web process memory (resident) after 1 and after ${OPENINGS} openings and closings:`);
  for (const window of WINDOWS) {
    const few = await openings(x, 20, window);
    const many = await openings(x, 5_000, window);
    for (const [count, m] of [["   20", few], ["5,000", many]]) {
      console.log(`  ${window.name.padEnd(30)} ${count} notes: ${mb(m.first).toFixed(0)} MB after 1, ${mb(m.last).toFixed(0)} MB after ${OPENINGS}`);
    }
    record({ figure: `web process after 1 opening of the ${window.name}, 5,000 notes`, value: mb(many.first), unit: "MB", baseline: { name: "20 notes", value: mb(few.first) } });
    record({
      figure: `  after ${OPENINGS} openings, 5,000 notes: growth since the first`,
      value: mb(many.last - many.first),
      unit: "MB",
      baseline: { name: "20 notes", value: mb(few.last - few.first) },
      goal: { max: 30, text: "<= 30 MB" },
    });
  }
} finally {
  xdotool.stdin.end();
  x.stop();
}
