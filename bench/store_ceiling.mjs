// The store's ceiling for a user who never synchronises: how many quick notes of 300 Korean
// characters local storage takes before a save is refused as full, each saved as the quick
// window saves it (the store and the backup; without a synchronisation a note made here
// queues nothing). The first notes are saved for real; their store and queue entries, copied
// under new ids, fill most of the space, and real saves go on from there until one is refused.
import { startMain } from "../tests/e2e/lib/program.mjs";
import { record } from "./report.mjs";

const MEASURED = 20;
const QUOTA_BYTES = 5 * 1024 * 1024; // keys included
const README_COUNT = 5_686;
const FILL = 0.97;

// Saves notes through the quick area of `main` until `count` are saved or one is refused.
const SAVE_SCRIPT = (count, from) => `
  const text = "오늘할일과떠오른생각을적어둡니다회의준비와자료정리를마치고내일일정을확인합니다";
  const input = document.getElementById("noteInput");
  const status = document.getElementById("statusText");
  const button = document.getElementById("saveButton");
  let saved = 0;
  for (let i = ${from}; i < ${from + count}; i++) {
    let content = "메모 " + i + ": ";
    while (content.length < 300) content += text;
    input.value = content.slice(0, 300);
    status.textContent = "";
    button.click();
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 2));
      const shown = status.textContent;
      if (shown.startsWith("저장됨")) break;
      if (shown.startsWith("메모 저장 실패")) return { saved, refused: shown };
    }
    saved += 1;
  }
  return { saved, refused: null };`;

// The bytes local storage holds for the page's origin, keys included: one a character of a
// Latin-1 text, else two.
const USED_SCRIPT = `
  const cost = (text) => (/[^\\u0000-\\u00ff]/.test(text) ? 2 : 1) * text.length;
  let bytes = 0;
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    bytes += cost(key) + cost(localStorage.getItem(key));
  }
  return bytes;`;

// Copies of the newest note and its queued entries under new ids of the same length, put
// before the notes stored; answers how many were put.
const COPY_SCRIPT = (copies) => `
  const notes = JSON.parse(localStorage.getItem("plumquill-notes-store-v1"));
  const queue = JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]");
  const model = notes[0];
  const entries = queue.map((entry) => JSON.stringify(entry)).filter((text) => text.includes(model.id));
  const renamed = (text, i) => {
    const mark = i.toString(16).padStart(12, "0");
    return text.replaceAll(model.id, model.id.slice(0, -12) + mark).replace(/"operationId":"[^"]*"/, (found) => found.slice(0, -13) + mark + '"');
  };
  let copies = ${copies};
  for (;;) {
    const modelText = JSON.stringify(model);
    const moreNotes = Array.from({ length: copies }, (_, i) => JSON.parse(renamed(modelText, i)));
    const moreQueue = Array.from({ length: copies }, (_, i) => entries.map((text) => JSON.parse(renamed(text, i)))).flat();
    try {
      localStorage.setItem("plumquill-notes-store-v1", JSON.stringify([...notes, ...moreNotes]));
      localStorage.setItem("plumquill-sync-queue-v1", JSON.stringify([...queue, ...moreQueue]));
      return copies;
    } catch {
      localStorage.setItem("plumquill-notes-store-v1", JSON.stringify(notes));
      localStorage.setItem("plumquill-sync-queue-v1", JSON.stringify(queue));
      copies = Math.floor(copies * 0.95);
    }
  }`;

const program = await startMain();
try {
  const emptyBytes = await program.eval("main", USED_SCRIPT);
  const first = await program.eval("main", SAVE_SCRIPT(MEASURED, 0));
  if (first.saved !== MEASURED) throw new Error(`the first saves were refused: ${first.refused}`);
  const perNote = ((await program.eval("main", USED_SCRIPT)) - emptyBytes) / MEASURED;
  const copies = await program.eval("main", COPY_SCRIPT(Math.floor(((QUOTA_BYTES - emptyBytes) * FILL) / perNote) - MEASURED));
  const last = await program.eval("main", SAVE_SCRIPT(100_000, MEASURED + copies));
  const used = await program.eval("main", USED_SCRIPT);
  // Refused for want of room: another note's bytes would not have fitted.
  if (!last.refused || used + perNote <= QUOTA_BYTES) throw new Error(`the last save failed with room left: ${last.refused}`);
  const notes = await program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-notes-store-v1")).length;');
  const queued = await program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]").length;');
  console.log(
    `store ceiling without synchronisation: ${notes} quick notes of 300 Korean characters (${(perNote / 1024).toFixed(2)} KB each ` +
      `in local storage; ${queued} entries queued; ${(used / 1024 / 1024).toFixed(2)} MiB used), the next one ` +
      `refused: "${last.refused}"`,
  );
  record({
    figure: "notes of 300 Korean characters a store without sync takes",
    value: notes,
    unit: "notes",
    goal: { min: README_COUNT, text: `>= ${README_COUNT.toLocaleString("en")} (README)` },
  });
} finally {
  await program.kill();
}
