// The store's ceiling: the largest store of notes of 300 Korean characters with which a board
// move into a full category is still stored, queued and drawn. Every note but one is in the
// first category, numbered so the move renumbers all of them; the one note's card is dragged
// with the real pointer from the unclassified panel onto the first card of the first
// category's panel (the board draws a long panel's cards as it scrolls, so the card lands
// where it shows). Each
// store size is tried in a fresh program; the sizes are halved in between until the step is
// below 100 notes.
import { setTimeout as sleep } from "node:timers/promises";

import { startMain, waitFor } from "../tests/e2e/lib/program.mjs";
import { pointer, press, screenCentre, waitVisible } from "../tests/e2e/lib/desktop.mjs";
import { record } from "./report.mjs";

const FULL = "해야할 일";
const step = (text) => console.error(`store ceiling bench: ${text}`);

/** In the form the store keeps them (fields at their defaults left out); self-contained, so
 *  that a page can run its source. */
function ceilingNotes(count, full) {
  const notes = [];
  let content = "";
  while (content.length < 300) content += "오늘 수업에서 다룬 내용과 다음 시간에 준비할 자료를 정리해 둡니다 ";
  content = content.slice(0, 300);
  for (let i = 0; i < count; i++) {
    notes.push({
      id: `note-${i}`,
      content: `${i} ${content}`.slice(0, 300),
      category: i === 0 ? "미분류" : full,
      createdAt: "2026-12-16T08:00:00.000Z",
      updatedAt: "2026-12-16T08:00:00.000Z",
      revision: 1,
      sortOrder: i,
    });
  }
  return notes;
}

const panel = (category) => `#boardArea .board-panel[data-category=${JSON.stringify(category)}]`;
const cardCount = (program, category) =>
  program.eval("board", `return document.querySelectorAll(${JSON.stringify(`${panel(category)} .board-note`)}).length;`);
const cardShown = (program, category, id) =>
  program.eval("board", `return document.querySelector(${JSON.stringify(`${panel(category)} .board-note[data-note-id="${id}"]`)}) !== null;`);

/** True when a board move in a store of `count` notes is stored, queued and drawn. */
async function moveFits(count) {
  const program = await startMain();
  try {
    const filled = await program.eval(
      "main",
      `try {
         localStorage.setItem("plumquill-notes-store-v1", JSON.stringify((${ceilingNotes.toString()})(${count}, ${JSON.stringify(FULL)})));
         return true;
       } catch { return false; }`,
    );
    if (!filled) return { fits: false, why: "the store itself does not fit" };
    press("ctrl+alt+a");
    await waitVisible(program, "board");
    await program.started("board");
    await waitFor(async () => (await cardCount(program, FULL)) > 0 && (await cardCount(program, "미분류")) === 1, {
      what: `the board to draw its cards`,
      timeout: 120_000,
    });
    await sleep(500);
    const from = await screenCentre(program, "board", `${panel("미분류")} .board-note .board-drag-handle`);
    const onto = await screenCentre(program, "board", `${panel(FULL)} .board-note`);
    pointer("mousemove", String(from.x), String(from.y));
    await sleep(200);
    pointer("mousedown", "1");
    await sleep(200);
    for (let i = 1; i <= 20; i += 1) {
      pointer("mousemove", String(Math.round(from.x + ((onto.x - from.x) * i) / 20)), String(Math.round(from.y + ((onto.y - from.y) * i) / 20)));
      await sleep(60);
    }
    await waitFor(() => program.eval("board", 'return document.querySelector(".board-panel.drop-target") !== null;'), {
      what: "the full category's panel to take the drag",
    });
    pointer("mouseup", "1");
    const drawn = await waitFor(async () => (await cardShown(program, FULL, "note-0")) && (await cardCount(program, "미분류")) === 0, {
      what: "the card drawn in its new panel",
      timeout: 60_000,
    }).then(
      () => true,
      () => false,
    );
    const state = await program.eval(
      "main",
      `const storeText = localStorage.getItem("plumquill-notes-store-v1");
       const queueText = localStorage.getItem("plumquill-sync-queue-v1") ?? "[]";
       const notes = JSON.parse(storeText);
       const queue = JSON.parse(queueText);
       return { stored: notes.find((note) => note.id === "note-0").category, queued: queue.some((entry) => (entry.noteId ?? entry.note?.id) === "note-0"), entries: queue.length,
                storeBytes: 2 * storeText.length, queueBytes: queueText.length };`,
    );
    const fits = drawn && state.stored === FULL && state.queued;
    const mb = (bytes) => (bytes / 1e6).toFixed(2);
    return { fits, why: `drawn ${drawn}, stored ${state.stored === FULL}, queued ${state.queued} (${state.entries} entries), store ${mb(state.storeBytes)} MB, queue ${mb(state.queueBytes)} MB` };
  } finally {
    await program.kill();
  }
}

let fits = 500;
let fails = 10_000;
for (;;) {
  const { fits: ok, why } = await moveFits(fits);
  step(`${fits} notes: ${ok ? "fits" : "does not fit"} (${why})`);
  if (ok) break;
  fails = fits;
  fits = Math.floor(fits / 2);
  if (fits < 10) throw new Error("no store size takes a board move");
}
while (fails - fits >= 100) {
  const middle = Math.round((fits + fails) / 2);
  const { fits: ok, why } = await moveFits(middle);
  step(`${middle} notes: ${ok ? "fits" : "does not fit"} (${why})`);
  if (ok) fits = middle;
  else fails = middle;
}
console.log(`store ceiling: a board move into a full category is stored, queued and drawn with ${fits} notes of 300 characters, not with ${fails}`);
record({ figure: "largest store (notes of 300 Korean characters) with which a board move of a full category is stored, queued, drawn", value: fits, unit: "notes" });
