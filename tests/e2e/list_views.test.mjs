// One note through the list views of the real program, as a user takes it: written in a
// quick window, edited in place in its post-it window, dragged with the real pointer onto
// another post-it window, deleted, taken back, deleted, restored from the viewer's trash,
// deleted and purged. After each restart the store holds what the steps left. And a file
// button that saves an attachment in the download folder and says where.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { backupFiles, quickInputFocused, readBackup, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";
import { clickOn, pointer, press, recordDeliveries, screenCentre, shellOp, waitVisible } from "./lib/desktop.mjs";

const CONTENT = "장보기 목록";
const EDITED = `${CONTENT} 고침`;
const SECOND = "카테고리 2";

const SHORTCUTS = { viewer: "ctrl+alt+m", unclassified: "ctrl+super+alt+0", "category-2": "ctrl+super+alt+2" };

/** The texts of the rows a list window shows. */
const rowTexts = (program, label) =>
  program.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');

const rowsAre = (program, label, expected) =>
  waitFor(async () => JSON.stringify(await rowTexts(program, label)) === JSON.stringify(expected), {
    what: `${label} to show ${JSON.stringify(expected)}`,
  });

/** The one note of the store, once it satisfies `check`. */
/** Sends `notes` to every window as a store one revision ahead of main's: the windows take them. */
async function shareNotes(program, notes) {
  const revision = await program.eval("main", 'return Number(localStorage.getItem("plumquill-notes-store-revision-v1") ?? 0) + 1;');
  await program.post("main", { kind: "emit", event: "notes-local-changed", payload: { notes, revision } });
}

const noteWhen = (program, what, check) =>
  waitFor(async () => {
    const [note] = await storedNotes(program);
    return note && check(note) && note;
  }, { what });

/** Opens the window with its shortcut unless it is on screen already (the shortcut toggles). */
async function openListWindow(program, label) {
  if ((await program.window(label))?.visible) return;
  press(SHORTCUTS[label]);
  await waitVisible(program, label);
  await program.started(label);
}

/** A single click on a row chooses it once its click timer has run. */
async function chooseRow(program, label) {
  await clickOn(program, label, "#notesList > .viewer-note > p");
  await waitFor(() => program.eval(label, 'return document.querySelector(".viewer-note.keyboard-selected") !== null;'), {
    what: `a chosen row in ${label}`,
  });
}

async function restart(program, profile) {
  await program.exit(0);
  return startMain({ profile });
}

describe("a note through the list views, end to end", () => {
  let profile;
  let program;
  let id;

  before(async () => {
    profile = makeProfile();
    program = await startMain({ profile });
  });
  after(() => program?.kill());

  test("a note saved with Ctrl+Enter shows in the viewer and in the unclassified post-it window", async () => {
    for (const label of ["viewer", "unclassified", "category-2"]) await openListWindow(program, label);
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    typeText(CONTENT);
    press("ctrl+Return");
    await waitVisible(program, "main", false);
    await rowsAre(program, "viewer", [CONTENT]);
    await rowsAre(program, "unclassified", [CONTENT]);
    await rowsAre(program, "category-2", []);
    id = (await noteWhen(program, "the saved note", (note) => note.content === CONTENT)).id;
  });

  test("a double-click edits it in place and Ctrl+Enter saves the edit", async () => {
    await clickOn(program, "unclassified", "#notesList > .viewer-note > p", 2);
    await waitFor(
      () => program.eval("unclassified", 'return document.activeElement?.classList.contains("inline-note-editor") && document.hasFocus();'),
      { what: "the inline editor to take the focus" },
    );
    typeText(" 고침");
    press("ctrl+Return");
    await rowsAre(program, "unclassified", [EDITED]);
    await rowsAre(program, "viewer", [EDITED]);
    await noteWhen(program, "the edit in the store", (note) => note.content === EDITED && note.revision === 2);
  });

  test("dragged with the pointer onto the category-2 window, it moves there", async () => {
    for (const label of ["unclassified", "category-2"]) await recordDeliveries(program, label);
    const from = await screenCentre(program, "unclassified", "#notesList > .viewer-note > p");
    const origin = await shellOp(program, "category-2", "outerPosition");
    const size = await shellOp(program, "category-2", "outerSize");
    const onto = { x: origin.x + Math.round(size.width / 2), y: origin.y + Math.round(size.height / 2) };
    pointer("mousemove", String(from.x), String(from.y), "mousedown", "1");
    // Held still past the page's hold time, the row hands its note to the native drag.
    await waitFor(() => program.eval("unclassified", 'return document.querySelector(".viewer-note.dragging") !== null;'), {
      what: "the row to start the native drag",
    });
    for (let step = 1; step <= 10; step += 1) {
      const x = Math.round(from.x + ((onto.x - from.x) * step) / 10);
      const y = Math.round(from.y + ((onto.y - from.y) * step) / 10);
      pointer("mousemove", String(x), String(y));
      await sleep(40);
    }
    await waitFor(() => program.eval("category-2", 'return document.getElementById("viewerArea").classList.contains("drag-target");'), {
      what: "category-2 to show the drag over it",
    });
    pointer("mouseup", "1");
    await rowsAre(program, "category-2", [EDITED]);
    await rowsAre(program, "unclassified", []);
    const moved = await noteWhen(program, "the move in the store", (note) => note.category === SECOND);
    assert.equal(moved.revision, 3);
    assert.equal(moved.content, EDITED);
  });

  test("after a restart the edit and the move are still there", async () => {
    program = await restart(program, profile);
    const note = await noteWhen(program, "the store after the restart", () => true);
    assert.deepEqual([note.id, note.content, note.category, note.revision, note.archived], [id, EDITED, SECOND, 3, false]);
    await openListWindow(program, "category-2");
    await rowsAre(program, "category-2", [EDITED]);
  });

  test("Delete sends it to the trash, Ctrl+Z takes it back, Delete again", async () => {
    await chooseRow(program, "category-2");
    press("Delete");
    await rowsAre(program, "category-2", []);
    await noteWhen(program, "the delete", (note) => note.archived === true && note.revision === 4);
    press("ctrl+z");
    await rowsAre(program, "category-2", [EDITED]);
    await noteWhen(program, "the undo", (note) => note.archived === false && note.revision === 5);
    await chooseRow(program, "category-2");
    press("Delete");
    await rowsAre(program, "category-2", []);
    await noteWhen(program, "the second delete", (note) => note.archived === true && note.revision === 6);
  });

  test("the viewer's trash restores it", async () => {
    await openListWindow(program, "viewer");
    await clickOn(program, "viewer", "#trashViewButton");
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-item").length === 1;'), {
      what: "the trash to list the note",
    });
    await clickOn(program, "viewer", ".desktop-trash-restore");
    await noteWhen(program, "the restore", (note) => note.archived === false && note.revision === 7);
    await rowsAre(program, "category-2", [EDITED]);
    await waitFor(() => program.eval("viewer", 'return document.getElementById("desktopTrashList").textContent === "휴지통이 비어 있습니다.";'), {
      what: "the trash to be empty",
    });
  });

  test("after a restart the restored note is there; deleted once more, it is purged for good", async () => {
    program = await restart(program, profile);
    const note = await noteWhen(program, "the store after the restart", () => true);
    assert.deepEqual([note.id, note.archived, note.revision], [id, false, 7]);

    await openListWindow(program, "category-2");
    await rowsAre(program, "category-2", [EDITED]);
    await chooseRow(program, "category-2");
    press("Delete");
    await noteWhen(program, "the last delete", (stored) => stored.archived === true);
    await openListWindow(program, "viewer");
    await clickOn(program, "viewer", "#trashViewButton");
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-purge").length === 1;'), {
      what: "the trash to list the note",
    });
    await clickOn(program, "viewer", ".desktop-trash-purge");
    await clickOn(program, "viewer", "#desktopTrashConfirmDelete");
    await waitFor(async () => (await storedNotes(program)).length === 0, { what: "the purge" });
    const queue = await program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]");');
    assert.deepEqual(queue, []);
    // The newest backup follows, so an empty store at start adopts nothing.
    await waitFor(() => {
      const newest = backupFiles(profile).sort().at(-1);
      return newest && readBackup(profile, newest).notes.length === 0;
    }, { what: "a backup without the purged note" });
  });

  test("after a restart the purged note stays gone", async () => {
    program = await restart(program, profile);
    // The start-up restore has run once main's start-up is over.
    assert.deepEqual(await storedNotes(program), []);
  });
});

/** Stores a file attachment and a note that holds it, and opens the note's row in the viewer. */
async function showFileNote(program, name, bytes) {
  const saved = await program.post("main", {
    kind: "invoke",
    name: "save_local_attachment",
    args: { id: "file-e2e", mimeType: "application/pdf", dataBase64: Buffer.from(bytes).toString("base64") },
  });
  assert.deepEqual(saved, { ok: null });
  const note = {
    id: "local-e2e-file", content: `첨부 · ${name}`, category: "미분류", tags: "", pinned: false, archived: false,
    updatedAt: new Date().toISOString(), revision: 1, sortOrder: 0, imageIds: ["file-e2e"], imageLayouts: {},
    attachmentMeta: { "file-e2e": { kind: "file", name, mimeType: "application/pdf", size: bytes.length } },
  };
  await shareNotes(program, [note]);
  await openListWindow(program, "viewer");
  await rowsAre(program, "viewer", [note.content]);
  await chooseRow(program, "viewer"); // the click expands the row and shows its file button
}

const viewerStatus = (program) => program.eval("viewer", 'return document.getElementById("viewerStatus").textContent;');

describe("a file button in the real program", () => {
  let profile;
  let program;
  before(async () => {
    profile = makeProfile();
    program = await startMain({ profile });
  });
  after(() => program?.kill());

  test("saves the attachment as a file in the download folder, beside a file of the same name", async () => {
    // No download folder is named in this profile's desktop settings: the home folder serves.
    const mine = path.join(profile.home, "보고서.pdf");
    fs.writeFileSync(mine, "the user's own file");
    const bytes = "%PDF-1.4 attachment";
    await showFileNote(program, "보고서.pdf", bytes);
    await clickOn(program, "viewer", ".note-file-attachment");
    const copy = path.join(profile.home, "보고서 (2).pdf");
    await waitFor(() => fs.existsSync(copy) && fs.readFileSync(copy, "utf8") === bytes, { what: "the downloaded file" });
    assert.equal(fs.readFileSync(mine, "utf8"), "the user's own file");
    // The line the click wrote gives way to where the file went once it is saved.
    await waitFor(async () => (await viewerStatus(program)) === `보고서 (2).pdf 다운로드를 마쳤습니다. · ${profile.home}에 저장됨`, {
      what: "the saved line",
    });
  });
});

describe("a file button for a name too long for the file system", () => {
  test("saves the file under its name cut short, and the program goes on", async () => {
    const profile = makeProfile();
    const program = await startMain({ profile });
    try {
      const name = `${"가".repeat(100)}.pdf`; // 304 bytes
      const bytes = "%PDF-1.4 long name";
      await showFileNote(program, name, bytes);
      await clickOn(program, "viewer", ".note-file-attachment");
      // 244 bytes: WebKit writes the file under its name with ".wkdownload" added until it is done.
      const copy = path.join(profile.home, `${"가".repeat(80)}.pdf`);
      await waitFor(() => fs.existsSync(copy) && fs.readFileSync(copy, "utf8") === bytes, { what: "the file under its cut name" });
      assert.equal(await program.eval("main", "return 1 + 1;"), 2);
    } finally {
      await program.kill();
    }
  });
});

describe("a file button when the download folder is a file", () => {
  test("says the download failed and why", async () => {
    const profile = makeProfile();
    const downloads = path.join(profile.home, "Downloads");
    fs.writeFileSync(downloads, "not a folder");
    fs.writeFileSync(path.join(profile.config, "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
    const program = await startMain({ profile });
    try {
      await showFileNote(program, "보고서.pdf", "%PDF-1.4 attachment");
      await clickOn(program, "viewer", ".note-file-attachment");
      await waitFor(
        async () =>
          (await viewerStatus(program)) ===
          `파일 다운로드 실패: 다운로드한 파일을 저장할 수 없습니다: ${downloads}: Not a directory`,
        { what: "the failure in the viewer's status" },
      );
      assert.equal(fs.readFileSync(downloads, "utf8"), "not a folder");
    } finally {
      await program.kill();
    }
  });
});

describe("a change of the notes across the real bridge", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  const note = (id, content) => ({
    id, content, category: "미분류", tags: "", pinned: false, archived: false, updatedAt: "2026-12-16T08:00:00.000Z",
    revision: 1, sortOrder: 0, imageIds: [], imageLayouts: {}, attachmentMeta: {},
  });
  const emitNotes = (payload) => program.post("main", { kind: "emit", event: "notes-local-changed", payload });
  // Counts the readings of a change's payload text in the page, told from the store's own text.
  const countReads = (label) =>
    program.eval(
      label,
      `const parse = JSON.parse;
       window.__e2eReads = 0;
       JSON.parse = (text, ...rest) => { if (String(text).startsWith('{"notes":')) window.__e2eReads++; return parse(text, ...rest); };
       return true;`,
    );

  test("windows at the change's revision read its payload only to draw it; an older change is not taken, a newer one is", async () => {
    const first = note("e2e-a", '토반-릴 "quoted" </script> \\ \u2028');
    await shareNotes(program, [first]);
    await openListWindow(program, "viewer");
    await rowsAre(program, "viewer", [first.content]);
    const revision = await program.eval("main", 'return Number(localStorage.getItem("plumquill-notes-store-revision-v1"));');
    for (const label of ["main", "viewer"]) await countReads(label);
    // Written with the revision first: the native side sorts the members, so it comes last.
    await emitNotes({ revision, notes: [note("e2e-b", "그린 것")] });
    await rowsAre(program, "viewer", ["그린 것"]);
    assert.deepEqual(await Promise.all(["main", "viewer"].map((label) => program.eval(label, "return window.__e2eReads;"))), [0, 1]);
    assert.deepEqual((await storedNotes(program)).map((stored) => stored.id), ["e2e-a"]);
    await emitNotes({ revision: revision - 1, notes: [note("e2e-c", "다른 판")] });
    await rowsAre(program, "viewer", [first.content]);
    assert.deepEqual((await storedNotes(program)).map((stored) => stored.id), ["e2e-a"]);
    await emitNotes({ revision: revision + 1, notes: [note("e2e-c", "다른 판")] });
    await rowsAre(program, "viewer", ["다른 판"]);
    assert.deepEqual((await storedNotes(program)).map((stored) => stored.id), ["e2e-c"]);
  });
});

describe("list rows under the real pointer", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  const note = (id, content, fields = {}) => ({
    id, content, category: "미분류", tags: "", pinned: false, archived: false, updatedAt: "2026-12-16T08:00:00.000Z",
    revision: 1, sortOrder: Number(id.replace(/\D/g, "")) * 1000, imageIds: [], imageLayouts: {}, attachmentMeta: {}, ...fields,
  });
  const three = () => [note("n1", "첫째"), note("n2", "둘째"), note("n3", "셋째")];
  const emitNotes = (notes) => shareNotes(program, notes);
  const archivedIds = async () => (await storedNotes(program)).filter((stored) => stored.archived).map((stored) => stored.id).sort();
  const row = (n) => `#notesList > .viewer-note:nth-child(${n})`;
  /** Lets what a click set off run, so a second effect of it would show. */
  const settle = () => sleep(800);

  /** Puts the window at x, y 100, clear of the other list window. */
  async function place(label, x) {
    await shellOp(program, label, "setPosition", { x, y: 100 });
    await waitFor(async () => (await shellOp(program, label, "outerPosition")).x === x, { what: `${label} to move` });
  }

  test("a double click on a row's delete button trashes that note alone, and Ctrl+Z brings it back", async () => {
    await emitNotes(three());
    await openListWindow(program, "unclassified");
    await rowsAre(program, "unclassified", ["첫째", "둘째", "셋째"]);
    await clickOn(program, "unclassified", `${row(1)} .note-delete`, 2);
    await rowsAre(program, "unclassified", ["둘째", "셋째"]);
    await settle();
    assert.deepEqual(await rowTexts(program, "unclassified"), ["둘째", "셋째"]);
    assert.deepEqual(await archivedIds(), ["n1"]);
    press("ctrl+z");
    await rowsAre(program, "unclassified", ["첫째", "둘째", "셋째"]);
    assert.deepEqual(await archivedIds(), []);
  });

  test("a double click on 복원 in the trash restores one note", async () => {
    await emitNotes([note("n1", "첫째", { archived: true }), note("n2", "둘째", { archived: true }), note("n3", "셋째")]);
    await openListWindow(program, "viewer");
    await clickOn(program, "viewer", "#trashViewButton");
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-item").length === 2;'), {
      what: "the trash to list two notes",
    });
    await clickOn(program, "viewer", ".desktop-trash-restore", 2);
    await waitFor(async () => (await archivedIds()).length === 1, { what: "a restore" });
    await settle();
    assert.deepEqual(await archivedIds(), ["n2"]);
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-item").length === 1;'), {
      what: "the trash to list the other note",
    });
    press("Escape");
  });

  test("a click into an unfocused window on a note with a picture expands it, though the list is drawn between press and release", async () => {
    const picture = "iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAABwJOjsAAAAJElEQVR42mNQSFgwIIhh1OJRi0ctHrV41OJRi0ctHrV45FgMAFqnhC7wsWDmAAAAAElFTkSuQmCC";
    await program.post("main", {
      kind: "invoke",
      name: "save_local_attachment",
      args: { id: "image-e2e", mimeType: "image/png", dataBase64: picture },
    });
    const meta = { "image-e2e": { kind: "image", name: "사진.png", mimeType: "image/png", size: 93 } };
    await emitNotes([note("n1", "사진 메모", { imageIds: ["image-e2e"], attachmentMeta: meta }), note("n2", "둘째")]);
    for (const label of ["unclassified", "viewer"]) await openListWindow(program, label);
    await place("unclassified", 40);
    await place("viewer", 900);
    await rowsAre(program, "unclassified", ["사진 메모", "둘째"]);
    await clickOn(program, "viewer", "#viewerStatus");
    await waitFor(async () => !(await program.eval("unclassified", "return document.hasFocus();")), { what: "unclassified without the focus" });
    // Right after the press the store comes in again, as another window's save or the focus
    // refresh brings it; the release follows a moment later.
    await program.eval(
      "unclassified",
      `const seen = (window.__e2eClick = {});
       document.addEventListener("pointerdown", (event) => {
         seen.row = event.target.closest(".viewer-note");
         // Shaped as the page's own broadcast: the whole store, then its revision.
         const payload = '{"notes":' + localStorage.getItem("plumquill-notes-store-v1") +
           ',"revision":' + localStorage.getItem("plumquill-notes-store-revision-v1") + '}';
         setTimeout(() => {
           window.__plumquill.deliver("notes-local-changed", payload);
           seen.drawn = true;
         });
       }, { capture: true, once: true });
       document.addEventListener("pointerup", () => {
         seen.drawnBefore = seen.drawn === true;
         seen.kept = seen.row?.isConnected ?? false;
       }, { capture: true, once: true });
       return true;`,
    );
    const at = await screenCentre(program, "unclassified", `${row(1)} > p`);
    pointer("mousemove", String(at.x), String(at.y), "mousedown", "1");
    await sleep(100);
    pointer("mouseup", "1");
    const seen = await waitFor(() => program.eval("unclassified", "const seen = window.__e2eClick; return 'kept' in seen && { drawnBefore: seen.drawnBefore, kept: seen.kept };"), {
      what: "the release",
    });
    assert.deepEqual(seen, { drawnBefore: true, kept: true });
    await waitFor(() => program.eval("unclassified", `return document.querySelector(${JSON.stringify(row(1))}).classList.contains("expanded");`), {
      what: "the clicked row to expand",
    });
    await settle();
    assert.equal(await program.eval("unclassified", 'return document.querySelectorAll(".dragging").length;'), 0);
    assert.equal(await program.eval("unclassified", "return document.hasFocus();"), true);
  });

  test("a row edited in place fills the list, and a click where its delete button was keeps the note and the text", async () => {
    await emitNotes(three());
    await openListWindow(program, "unclassified");
    await rowsAre(program, "unclassified", ["첫째", "둘째", "셋째"]);
    const remove = await screenCentre(program, "unclassified", `${row(1)} .note-delete`);
    const handle = await screenCentre(program, "unclassified", `${row(1)} .note-reorder-handle`);
    await clickOn(program, "unclassified", `${row(1)} > p`, 2);
    await waitFor(() => program.eval("unclassified", 'return document.activeElement?.classList.contains("inline-note-editor");'), {
      what: "the inline editor",
    });
    typeText(" 더");
    const shown = () =>
      program.eval(
        "unclassified",
        `const seen = (element) => element !== null && element.getClientRects().length > 0;
         const edited = document.querySelector(".viewer-note.editing");
         return {
           rows: [...document.querySelectorAll("#notesList > .viewer-note")].filter(seen).map((row) => row.dataset.noteId),
           parts: [".note-delete", ".note-reorder-handle", ".viewer-note-meta"].filter((part) => seen(edited.querySelector(part))),
           fills: edited.getBoundingClientRect().height >= document.getElementById("notesList").clientHeight - 1,
         };`,
      );
    assert.deepEqual(await shown(), { rows: ["n1"], parts: [], fills: true });
    // Where the delete button and the handle were, a click and a drag change nothing.
    pointer("mousemove", String(remove.x), String(remove.y), "click", "1");
    pointer("mousemove", String(handle.x), String(handle.y), "mousedown", "1");
    pointer("mousemove", String(handle.x), String(handle.y + 60));
    pointer("mouseup", "1");
    await settle();
    assert.deepEqual(await archivedIds(), []);
    assert.equal(await program.eval("unclassified", 'return document.querySelector(".inline-note-editor")?.value;'), "첫째 더");
    assert.deepEqual(
      (await storedNotes(program)).map((stored) => [stored.id, stored.sortOrder]),
      [["n1", 1000], ["n2", 2000], ["n3", 3000]],
    );
    press("Escape");
    await rowsAre(program, "unclassified", ["첫째", "둘째", "셋째"]);
  });
});
