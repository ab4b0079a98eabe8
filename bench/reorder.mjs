// A reorder of a long post-it list with the real pointer: 1,000 notes in the unclassified
// window, 1,000 operations already queued (local-only, so the queue never drains), the first
// row's handle dragged onto the third row, which renumbers every note. Measured: the longest
// time the post-it window or the viewer could not run anything from the release on, and when
// the viewer showed the new order. The goal is no window blocked for more than 50 ms.
import { setTimeout as sleep } from "node:timers/promises";

import { startMain, waitFor } from "../tests/e2e/lib/program.mjs";
import { pointer, press, screenCentre, waitVisible } from "../tests/e2e/lib/desktop.mjs";
import { makeNotes } from "./notes.mjs";
import { record } from "./report.mjs";

const NOTES = 1000;
const QUEUED = 1000;
// The post-it window opens last, so it is the one on top.
const WINDOWS = { viewer: "ctrl+alt+m", unclassified: "ctrl+super+alt+0" };
const handle = (index) => `#notesList > .viewer-note:nth-child(${index}) .note-reorder-handle`;
const rowAt = (index) => `#notesList > .viewer-note:nth-child(${index})`;

// Every turn of the page's event loop notes how long it waited since the previous one.
const WATCH_LOOP = `
  const watch = (window.__loopWatch ??= { longest: 0, last: performance.now() });
  if (!watch.running) {
    watch.running = true;
    const turn = () => {
      const now = performance.now();
      watch.longest = Math.max(watch.longest, now - watch.last);
      watch.last = now;
      setTimeout(turn, 1);
    };
    turn();
  }
  watch.longest = 0;
  watch.last = performance.now();
  return true;`;
const longestWait = (program, label) => program.eval(label, "return window.__loopWatch.longest;");

const firstViewerIds = (program) =>
  program.eval("viewer", 'return [...document.querySelectorAll("#notesList > .viewer-note")].slice(0, 3).map((row) => row.dataset.noteId);');

const step = (text) => console.error(`reorder bench: ${text}`);
const program = await startMain();
try {
  step("filling the store and the queue");
  const notes = makeNotes(NOTES + QUEUED);
  const queue = notes.slice(NOTES).map((note, i) => ({ operationId: `queued-${i}`, kind: "create", note }));
  await program.eval(
    "main",
    `localStorage.setItem("plumquill-notes-store-v1", ${JSON.stringify(JSON.stringify(notes.slice(0, NOTES)))});
     localStorage.setItem("plumquill-sync-queue-v1", ${JSON.stringify(JSON.stringify(queue))});
     return true;`,
  );
  for (const [label, keys] of Object.entries(WINDOWS)) {
    step(`opening ${label}`);
    press(keys);
    await waitVisible(program, label);
    await program.started(label);
    // A list places what shows; the rest comes as it scrolls.
    await waitFor(() => program.eval(label, 'return document.querySelectorAll("#notesList > .viewer-note").length >= 3;'), {
      what: `${label} to list its notes`,
    });
  }
  await sleep(500);

  const from = await screenCentre(program, "unclassified", handle(1));
  const onto = await screenCentre(program, "unclassified", rowAt(3));
  pointer("mousemove", String(from.x), String(from.y));
  await sleep(200);
  pointer("mousedown", "1");
  for (let step = 1; step <= 5; step += 1) {
    pointer("mousemove", String(from.x), String(Math.round(from.y + ((onto.y - from.y) * step) / 5)));
    await sleep(40);
  }
  await waitFor(() => program.eval("unclassified", 'return document.querySelector(".reorder-target") !== null;'), {
    what: "the reorder to reach the third row",
  });
  // The baseline: the longest either window waits over a second with the handle held still.
  for (const label of Object.keys(WINDOWS)) await program.eval(label, WATCH_LOOP);
  await sleep(1000);
  const idle = Math.max(...(await Promise.all(Object.keys(WINDOWS).map((label) => longestWait(program, label)))));
  for (const label of Object.keys(WINDOWS)) await program.eval(label, WATCH_LOOP);
  step("releasing the handle");
  const released = performance.now();
  pointer("mouseup", "1");
  await waitFor(async () => (await firstViewerIds(program)).join() === "note-1,note-2,note-0", {
    interval: 5,
    timeout: 120_000,
    what: "the viewer to show the new order",
  });
  const caughtUp = performance.now() - released;
  await sleep(1000); // what the change sets off after the viewer drew it
  const blocked = {};
  for (const label of Object.keys(WINDOWS)) blocked[label] = await longestWait(program, label);
  const queued = await program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1")).length;');
  if (queued !== NOTES + QUEUED) throw new Error(`the queue holds ${queued} operations, not ${NOTES + QUEUED}`);

  const longest = Math.max(...Object.values(blocked));
  console.log(
    `reorder of ${NOTES} notes with ${QUEUED} queued: longest block ${longest.toFixed(0)} ms ` +
      `(post-it ${blocked.unclassified.toFixed(0)} ms, viewer ${blocked.viewer.toFixed(0)} ms; held still ${idle.toFixed(0)} ms); ` +
      `viewer caught up after ${caughtUp.toFixed(0)} ms`,
  );
  record({
    figure: `reorder of ${NOTES} notes, ${QUEUED} queued: longest window block`,
    value: longest,
    baseline: { name: "a second held still", value: idle },
    goal: { max: 50, text: "≤ 50 ms" },
  });
  record({ figure: `reorder of ${NOTES} notes, ${QUEUED} queued: viewer shows the new order`, value: caughtUp });
} finally {
  await program.kill();
}
