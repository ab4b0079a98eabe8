// Several computers on one Google account: each a profile of its own running the stand-in
// build of the program, connected to the same stand-in backend and Drive. The steps a user
// takes in a window run the page's own handlers (a double-click and Ctrl+Enter in a row's
// editor, the reorder handle, a row's delete button, the trash's purge), so that the store and
// the queue change exactly as they do for a user; the account buttons are pressed the same way.
import { cloudProfile, STANDIN_PROGRAM } from "./cloud.mjs";
import { startMain, waitFor } from "./program.mjs";
import { plantBackup, storedNotes } from "./quick_note.mjs";

export const CONNECTED = "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.";
export const SYNCED = "동기화를 완료했습니다.";
const LEASE_KEY = "plumquill-cloud-sync-lease-v1";
export const DATA_FILE = "plumquill-data.json";

/** What Drive's data file holds now. */
export async function driveData(standins) {
  const file = (await standins.drive.files()).find((entry) => entry.name === DATA_FILE);
  return file && JSON.parse(file.content);
}

/** Every text of Drive's notes and trash. */
export const driveTexts = async (standins) => {
  const data = await driveData(standins);
  return [...data.notes, ...data.trash].map((note) => note.content);
};

const js = (value) => JSON.stringify(value);

/** `waitFor`, whose failure also tells what `seen` last saw. */
async function waitSeeing(probe, options, seen) {
  try {
    return await waitFor(probe, options);
  } catch (error) {
    error.message += ` (last seen: ${seen()})`;
    throw error;
  }
}

/** Script finding the row of a list window: by the text it shows, or by `{ id }`. A list
 *  places its rows as it scrolls, so a row not placed yet scrolls the list on towards it. */
const rowOf = (which) => {
  const find =
    typeof which === "string"
      ? `[...document.querySelectorAll("#notesList > .viewer-note")].find((r) => r.querySelector(":scope > p")?.textContent === ${js(which)})`
      : `document.querySelector(${js(`#notesList > .viewer-note[data-note-id="${which.id}"]`)})`;
  return `(${find} ?? (() => {
    for (let holder = document.getElementById("notesList"); holder; holder = holder.parentElement) holder.scrollTop = holder.scrollHeight;
    return null;
  })())`;
};
const named = (which) => (typeof which === "string" ? `"${which}"` : which.id);

export class Computer {
  constructor(name, profile, program) {
    this.name = name;
    this.profile = profile;
    this.program = program;
  }

  /** A computer whose store starts with `notes` (taken from a backup, not queued). */
  static async start(name, notes = []) {
    const profile = cloudProfile();
    if (notes.length > 0) plantBackup(profile, { notes }, "local-backup-1765000000000000000-1-0.json");
    const computer = new Computer(name, profile, null);
    await computer.restart();
    if (notes.length > 0) await waitFor(async () => (await computer.notes()).length === notes.length, { what: `${name}'s notes restored` });
    return computer;
  }

  /** Starts the program (again) in this computer's profile, with its viewer and post-it window. */
  async restart() {
    this.program = await startMain({ profile: this.profile, binary: STANDIN_PROGRAM });
    for (const label of ["viewer", "unclassified", "category-2"]) {
      await this.program.open(label);
      await this.program.started(label);
    }
  }

  eval(label, script) {
    return this.program.eval(label, script);
  }

  notes() {
    return storedNotes(this.program);
  }

  async texts() {
    return (await this.notes()).map((note) => note.content);
  }

  /** Presses an account button of the viewer and waits for the line it ends with. */
  async accountButton(id, line, timeout = 120_000) {
    await this.eval("viewer", `document.getElementById("cloudAccountStatus").textContent = ""; document.getElementById(${js(id)}).click(); return true;`);
    let shown;
    await waitSeeing(
      async () => (shown = await this.eval("viewer", 'return document.getElementById("cloudAccountStatus").textContent;')) === line,
      { timeout, what: `${this.name}: the account line "${line}"` },
      () => shown,
    );
  }

  connect() {
    return this.accountButton("cloudConnectButton", CONNECTED);
  }

  /** Sync now, from the viewer's settings; any hold on its passes ends first. */
  async sync() {
    await this.allowPasses();
    await this.accountButton("cloudSyncNowButton", SYNCED);
  }

  /** Keeps every pass of this computer from starting (as another window's pass would), so a
   *  change made here stays unsent until `sync`. */
  holdPasses() {
    return this.eval("main", `localStorage.setItem(${js(LEASE_KEY)}, JSON.stringify({ owner: "e2e-elsewhere", expiresAt: Date.now() + 600000 })); return true;`);
  }

  allowPasses() {
    return this.eval("main", `const lease = localStorage.getItem(${js(LEASE_KEY)}); if (lease?.includes("e2e-elsewhere")) localStorage.removeItem(${js(LEASE_KEY)}); return true;`);
  }

  /** The texts of the rows a post-it window (the unclassified one by default) shows, in order. */
  rows(label = "unclassified") {
    return this.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');
  }

  /** The ids of the rows a post-it window shows, in order. */
  rowIds(label = "unclassified") {
    return this.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note")].map((row) => row.dataset.noteId);');
  }

  async showsRows(expected, label = "unclassified") {
    await waitFor(async () => js(await this.rows(label)) === js(expected), { what: `${this.name}'s ${label} window to show ${js(expected)}` });
  }

  /** Edits a row (`from`: its text or `{ id }`) in place: a double-click, the new text, Ctrl+Enter. */
  async edit(from, to, label = "unclassified") {
    // Once no other edit of the window is open (a save before it may still run).
    const script = `
      if (document.querySelector("#notesList .inline-note-editor")) return "busy";
      const row = ${rowOf(from)};
      if (!row) return "no row";
      const text = row.querySelector(":scope > p");
      if (!text) return "row without its text: " + row.outerHTML.slice(0, 400);
      text.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      const editor = row.querySelector(".inline-note-editor");
      if (!editor) return "no editor";
      editor.value = ${js(to)};
      editor.dispatchEvent(new Event("input", { bubbles: true }));
      editor.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true }));
      return "edited";`;
    let state;
    await waitSeeing(
      async () => (await this.texts()).includes(to) || ((state = await this.eval(label, script)) && false),
      { interval: 1000, what: `${this.name}: "${to}" stored (the editor of ${named(from)})` },
      () => state,
    );
  }

  /** Drags a row (its text or `{ id }`) by its handle onto another. */
  async reorder(dragged, target, label = "unclassified") {
    const script = `
      const [from, onto] = [${rowOf(dragged)}, ${rowOf(target)}];
      if (!from || !onto) return false;
      // The pointer lets go over the target, so it has to be in sight.
      onto.scrollIntoView({ block: "center" });
      const handle = from.querySelector(".note-reorder-handle");
      const start = handle.getBoundingClientRect();
      const end = onto.getBoundingClientRect();
      const at = (x, y) => ({ bubbles: true, pointerId: 1, button: 0, clientX: x, clientY: y });
      handle.dispatchEvent(new PointerEvent("pointerdown", at(start.x + 2, start.y + 2)));
      handle.dispatchEvent(new PointerEvent("pointermove", at(end.x + end.width / 2, end.y + end.height / 2)));
      handle.dispatchEvent(new PointerEvent("pointerup", at(end.x + end.width / 2, end.y + end.height / 2)));
      return true;`;
    await waitFor(() => this.eval(label, script), { what: `${this.name}: the rows ${named(dragged)} and ${named(target)}` });
  }

  /** Deletes a row (its text or `{ id }`) with its delete button: the note goes to the trash. */
  async remove(which, label = "unclassified") {
    const script = `
      const row = ${rowOf(which)};
      row?.querySelector(".note-delete")?.click();
      return row?.dataset.noteId ?? "";`;
    const id = await waitFor(() => this.eval(label, script), { what: `${this.name}: the row ${named(which)}` });
    await waitFor(async () => (await this.notes()).some((note) => note.id === id && note.archived), { what: `${this.name}: ${named(which)} in the trash` });
  }

  /** Purges a note (its text or `{ id }`) from the viewer's trash, confirming. */
  async purge(which) {
    await this.eval("viewer", 'document.getElementById("trashViewButton").click(); return true;');
    const note = (await this.notes()).find((stored) => stored.archived && (typeof which === "string" ? stored.content === which : stored.id === which.id));
    const id = note?.id;
    const purgeButton = `[...document.querySelectorAll(".desktop-trash-item")].find((row) => row.querySelector(".desktop-trash-text")?.textContent === ${js(note?.content)})?.querySelector(".desktop-trash-purge")`;
    await waitFor(() => this.eval("viewer", `const b = ${purgeButton}; b?.click(); return Boolean(b);`), { what: `${this.name}: ${named(which)} in the trash panel` });
    await waitFor(() => this.eval("viewer", 'const b = document.querySelector("#desktopTrashConfirm.show #desktopTrashConfirmDelete"); b?.click(); return Boolean(b);'), {
      what: `${this.name}: the purge's question`,
    });
    await waitFor(async () => !(await this.notes()).some((note) => note.id === id), { what: `${this.name}: ${named(which)} purged` });
    await this.eval("viewer", 'document.getElementById("trashPanelClose").click(); return true;');
  }

  /** Writes a note with a post-it window's composer and Ctrl+Enter; resolves with its id. */
  async create(text, label = "unclassified") {
    // Ctrl+Enter again while the text still waits in the composer (a save before it ran long).
    const save = `const input = document.getElementById("categoryComposer");
       if (input.value === "") input.value = ${js(text)};
       if (input.value !== ${js(text)}) return false;
       input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true }));
       return true;`;
    const note = await waitFor(
      async () => (await this.notes()).find((stored) => stored.content === text) ?? (await this.eval(label, save)) === "never",
      { interval: 1000, what: `${this.name}: "${text}" stored` },
    );
    return note.id;
  }

  /** Drops a note (by id) of a post-it window onto the window of `category`, as the native
   *  drag ends: the source window moves it. */
  async move(id, category, label = "unclassified") {
    const note = (await this.notes()).find((stored) => stored.id === id);
    await this.program.post(label, { kind: "emit", event: "native-note-drop", payload: { category, note, sourceLabel: label } });
    await waitFor(async () => (await this.notes()).find((stored) => stored.id === id)?.category === category, { what: `${this.name}: ${id} moved` });
  }

  /** Renames the category of `slot` in the viewer's category manager and saves. */
  async rename(slot, name) {
    const save = `if (document.getElementById("categorySaveButton").disabled) return false;
       document.getElementById("categoryManageButton").click();
       const input = document.querySelectorAll("#categoryRows .category-row input[type=text]")[${slot - 1}];
       input.value = ${js(name)};
       input.dispatchEvent(new Event("input", { bubbles: true }));
       document.getElementById("categorySaveButton").click();
       return true;`;
    await waitFor(() => this.eval("viewer", save), { what: `${this.name}: the category manager` });
    let status;
    await waitSeeing(
      async () => {
        status = await this.eval("viewer", 'return document.getElementById("categoryStatus").textContent;');
        return (await this.categories()).some((entry) => entry.slot === slot && entry.name === name);
      },
      { what: `${this.name}: category ${slot} renamed` },
      () => status,
    );
  }

  categories() {
    return this.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-categories") ?? "[]");');
  }

  /** Starts sync now and kills the program `delay` ms later, whatever the pass is doing. */
  async syncKilledAfter(delay) {
    await this.allowPasses();
    await this.eval("viewer", 'document.getElementById("cloudSyncNowButton").click(); return true;');
    await new Promise((resolve) => setTimeout(resolve, delay));
    await this.crash();
  }

  /** Waits until local storage has reached the disk and the backup is written. */
  async settle() {
    await new Promise((resolve) => setTimeout(resolve, 1500));
  }

  async crash() {
    await this.program.crash();
  }

  kill() {
    return this.program?.kill();
  }
}
