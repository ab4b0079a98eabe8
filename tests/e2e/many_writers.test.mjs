// Many writers of one store: quick notes saved as fast as the quick window allows while main's
// drain sends them to a slow script service that fails some of its replies, with edits and
// deletes in the unclassified post-it window among them, and another device removing a note
// that is then edited here. Some replies are lost after the service did what was asked. Every
// note the program said was saved is in the store once and at the service once, every
// confirmed edit and delete holds, and the queue runs empty.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { quickInputFocused, quickStatus, quickText, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";
import { clickOn, press, waitVisible } from "./lib/desktop.mjs";
import { startScriptService, useScriptService } from "./lib/script_service.mjs";

const NOTES = Number(process.env.E2E_STORM_NOTES) || 200;

const storedQueue = (program) => program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]");');

describe("quick notes, edits and deletes while the drain runs against a slow, failing service", () => {
  let service;
  let program;
  /** What the user was told is saved: each note's text as last confirmed, and the deleted ones. */
  const confirmed = new Map(); // first text -> text now
  const deleted = new Set(); // first texts
  let removedElsewhere = null; // the first text of the note another device removed

  before(async () => {
    service = await startScriptService();
    program = await startMain({ profile: makeProfile(), args: [service.transportFlag] });
    await useScriptService(program, service);
    press("ctrl+super+alt+0");
    await waitVisible(program, "unclassified");
    await program.started("unclassified");
    await service.weather({ delay: [150, 900], failures: 0.15, lost: Number(process.env.E2E_STORM_LOST ?? 0.05), seed: 39 });
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  async function saveQuick(text) {
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    typeText(text, { delay: 4 });
    await waitFor(async () => (await quickText(program)) === text, { what: "the typed text" });
    press("ctrl+Return");
    // Saved: the text box is emptied (a failed save keeps the text and says why). The status
    // line alone does not tell: main's drain writes its own failures there too.
    await waitFor(async () => (await quickText(program)) === "", { interval: 5, what: `${text} saved` }).catch(async (error) => {
      throw new Error(`${error.message}; the quick window says ${JSON.stringify(await quickStatus(program))}`);
    });
    confirmed.set(text, text);
    await waitVisible(program, "main", false);
  }

  const firstText = (now) => [...confirmed].find(([, text]) => text === now)?.[0];

  /** Edits the note of the row at `index` in place, adding `suffix`; `opened` is told the
   *  note being edited (its id and text) before the edit is saved. Rows move while other
   *  notes are saved, so the note edited is read from the page once its editor is open. */
  async function editRow(index, suffix, opened = async () => undefined) {
    // A row drawn anew between the two clicks of a double click (a note saved meanwhile) takes
    // one click each: the user double-clicks again.
    const editorFocused = () =>
      program.eval("unclassified", 'return document.activeElement?.classList.contains("inline-note-editor") && document.hasFocus();');
    for (let attempt = 1; ; attempt += 1) {
      const open = await program.eval("unclassified", 'return document.querySelector(".viewer-note.editing") !== null;');
      if (open) await clickOn(program, "unclassified", ".inline-note-editor");
      else await clickOn(program, "unclassified", `#notesList > .viewer-note:nth-child(${index + 1}) > p`, 2);
      const focused = await waitFor(editorFocused, { what: "the inline editor to take the focus", timeout: 4_000 }).then(
        () => true,
        (error) => {
          if (attempt === 3) throw error;
          return false;
        },
      );
      if (focused) break;
    }
    const id = await program.eval("unclassified", 'return document.querySelector(".viewer-note.editing")?.dataset.noteId;');
    const before = (await storedNotes(program)).find((note) => note.id === id).content;
    await opened(id, before);
    typeText(suffix, { delay: 4 });
    press("ctrl+Return");
    await waitFor(() => program.eval("unclassified", 'return document.querySelector(".viewer-note.editing") === null;'), {
      what: "the edit saved",
    });
    const first = firstText(before);
    confirmed.set(first, `${before}${suffix}`);
    return first;
  }

  /** Deletes the note of the second row with its button; the one the button took is the
   *  note that went to the trash. */
  async function deleteSecond() {
    const trashed = async () => new Set((await storedNotes(program)).filter((note) => note.archived).map((note) => note.content));
    const before = await trashed();
    await clickOn(program, "unclassified", "#notesList > .viewer-note:nth-child(2) .note-delete");
    const gone = await waitFor(async () => [...(await trashed())].find((text) => !before.has(text)), { what: "a note in the trash" });
    deleted.add(firstText(gone));
  }

  /** Another device removes a note the service holds, while it is being edited here: the
   *  service will never take that edit. */
  async function editRemovedElsewhere() {
    await waitFor(async () => (await storedNotes(program)).some((note) => !note.archived && !note.id.startsWith("local-")), {
      what: "a note at the service",
      timeout: 120_000,
    }).catch(() => null);
    const index = await program.eval(
      "unclassified",
      'return [...document.querySelectorAll("#notesList > .viewer-note")].findIndex((row) => !row.dataset.noteId.startsWith("local-"));',
    );
    if (index < 0) return;
    await program.eval("unclassified", `document.querySelectorAll("#notesList > .viewer-note")[${index}].scrollIntoView(); return true;`);
    await editRow(index, " again", async (id, text) => {
      if (id.startsWith("local-")) return;
      assert.equal((await service.act({ action: "purge", id })).success, true);
      removedElsewhere = firstText(text);
    });
    await program.eval("unclassified", 'document.getElementById("notesList").scrollTop = 0; return true;');
  }

  test(`${NOTES} quick notes with edits and deletes among them`, { timeout: 30 * 60_000 }, async () => {
    for (let i = 0; i < NOTES; i += 1) {
      await saveQuick(`storm ${i}`);
      if (i % 10 === 5) await editRow(0, " edited");
      if (i % 10 === 8) await deleteSecond();
      if (i === Math.floor(NOTES / 2)) await editRemovedElsewhere();
    }

    // The weather clears; main goes on until the queue is empty.
    await service.weather({});
    const drained = await waitFor(async () => {
      await program.post("main", { kind: "emit", event: "sync-request", payload: null });
      return (await storedQueue(program)).length === 0;
    }, { what: "the queue to run empty", timeout: 120_000, interval: 2_000 }).catch(() => false);

    const store = await storedNotes(program);
    const remote = (await service.state()).notes;
    const lost = [];
    const lostHere = [];
    const twice = [];
    const twiceThere = [];
    const undone = [];
    for (const [first, now] of confirmed) {
      const here = store.filter((note) => note.content === now);
      const there = remote.filter((note) => note.content === now);
      const gone = deleted.has(first);
      if (here.length === 0) lostHere.push(now);
      if (here.length === 0 || (there.length === 0 && first !== removedElsewhere)) lost.push(now);
      if (here.length > 1) twice.push(now);
      if (there.length > 1) twiceThere.push(now);
      if (gone ? here.some((note) => !note.archived) || there.some((note) => !note.archived) : here.some((note) => note.archived)) undone.push(now);
    }
    const edits = [...confirmed].filter(([first, now]) => first !== now);
    const editsUndone = edits.filter(([, now]) => !store.some((note) => note.content === now));
    console.log(
      `many writers: ${confirmed.size} confirmed notes, ${edits.length} edits, ${deleted.size} deletes; ` +
        `not in the store ${lostHere.length}, not in the store or not at the service ${lost.length}, kept twice ${twice.length}, twice at the service ${twiceThere.length}, deletes or restores undone ${undone.length}, edits undone ${editsUndone.length}, ` +
        `queue ${drained ? "empty" : `still ${(await storedQueue(program)).length}`}`,
    );
    if (lost.length > 0 || !drained) {
      console.log("queue:", JSON.stringify(await storedQueue(program)));
      console.log("last error:", await program.eval("main", 'return localStorage.getItem("plumquill-sync-last-error-v1");'));
    }
    assert.deepEqual(lost, []);
    assert.deepEqual(twice, []);
    assert.deepEqual(twiceThere, []);
    assert.deepEqual(undone, []);
    assert.deepEqual(editsUndone, []);
    assert.ok(drained, "the queue runs empty");
    assert.deepEqual(store.filter((note) => note.id.startsWith("local-")).map((note) => note.content), []);
    // The note the service will never take again stays here with the user's text, and says why.
    if (removedElsewhere) {
      const kept = store.find((note) => note.content === confirmed.get(removedElsewhere));
      assert.ok(kept && !kept.archived);
    }
  });
});
