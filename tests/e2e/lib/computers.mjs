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
    for (const label of ["viewer", "unclassified"]) {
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
    await waitFor(
      async () => (shown = await this.eval("viewer", 'return document.getElementById("cloudAccountStatus").textContent;')) === line,
      { timeout, what: `${this.name}: the account line "${line}" (shown: "${shown}")` },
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

  /** The texts of the rows the unclassified post-it window shows, in order. */
  rows() {
    return this.eval("unclassified", 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');
  }

  async showsRows(expected) {
    await waitFor(async () => js(await this.rows()) === js(expected), { what: `${this.name}'s post-it window to show ${js(expected)}` });
  }

  /** Edits the row showing `from` in place: a double-click, the new text, Ctrl+Enter. */
  async edit(from, to) {
    const script = `
      const row = [...document.querySelectorAll("#notesList > .viewer-note")].find((r) => r.querySelector(":scope > p")?.textContent === ${js(from)});
      if (!row) return "no row";
      row.querySelector(":scope > p").dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      const editor = row.querySelector(".inline-note-editor");
      if (!editor) return "no editor";
      editor.value = ${js(to)};
      editor.dispatchEvent(new Event("input", { bubbles: true }));
      editor.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true }));
      return "edited";`;
    await waitFor(async () => (await this.eval("unclassified", script)) === "edited", { what: `${this.name}: the editor of "${from}"` });
    await waitFor(async () => (await this.texts()).includes(to), { what: `${this.name}: "${to}" stored` });
  }

  /** Drags the row showing `dragged` by its handle onto the row showing `target`. */
  async reorder(dragged, target) {
    const script = `
      const rows = [...document.querySelectorAll("#notesList > .viewer-note")];
      const find = (text) => rows.find((r) => r.querySelector(":scope > p")?.textContent === text);
      const [from, onto] = [find(${js(dragged)}), find(${js(target)})];
      if (!from || !onto) return false;
      const handle = from.querySelector(".note-reorder-handle");
      const start = handle.getBoundingClientRect();
      const end = onto.getBoundingClientRect();
      const at = (x, y) => ({ bubbles: true, pointerId: 1, button: 0, clientX: x, clientY: y });
      handle.dispatchEvent(new PointerEvent("pointerdown", at(start.x + 2, start.y + 2)));
      handle.dispatchEvent(new PointerEvent("pointermove", at(end.x + end.width / 2, end.y + end.height / 2)));
      handle.dispatchEvent(new PointerEvent("pointerup", at(end.x + end.width / 2, end.y + end.height / 2)));
      return true;`;
    await waitFor(() => this.eval("unclassified", script), { what: `${this.name}: the rows "${dragged}" and "${target}"` });
  }

  /** Deletes the row showing `text` with its delete button: the note goes to the trash. */
  async remove(text) {
    const script = `
      const row = [...document.querySelectorAll("#notesList > .viewer-note")].find((r) => r.querySelector(":scope > p")?.textContent === ${js(text)});
      row?.querySelector(".note-delete")?.click();
      return Boolean(row);`;
    await waitFor(() => this.eval("unclassified", script), { what: `${this.name}: the row "${text}"` });
    await waitFor(async () => (await this.notes()).some((note) => note.content === text && note.archived), { what: `${this.name}: "${text}" in the trash` });
  }

  /** Purges the note showing `text` from the viewer's trash, confirming. */
  async purge(text) {
    await this.eval("viewer", 'document.getElementById("trashViewButton").click(); return true;');
    const purgeButton = `[...document.querySelectorAll(".desktop-trash-text")].find((t) => t.textContent === ${js(text)})?.parentElement.querySelector(".desktop-trash-purge")`;
    await waitFor(() => this.eval("viewer", `const b = ${purgeButton}; b?.click(); return Boolean(b);`), { what: `${this.name}: "${text}" in the trash panel` });
    await waitFor(() => this.eval("viewer", 'const b = document.querySelector("#desktopTrashConfirm.show #desktopTrashConfirmDelete"); b?.click(); return Boolean(b);'), {
      what: `${this.name}: the purge's question`,
    });
    await waitFor(async () => !(await this.notes()).some((note) => note.content === text), { what: `${this.name}: "${text}" purged` });
    await this.eval("viewer", 'document.getElementById("trashPanelClose").click(); return true;');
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
