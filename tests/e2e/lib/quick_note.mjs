// The quick-note road as a user takes it: the global shortcut, typing, Ctrl+Enter, and the
// backup files the saving window writes into the recovery folder.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { press } from "./desktop.mjs";
import { waitFor } from "./program.mjs";

const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" });

// xdotool types a character missing from the X key map by binding it to a spare key code,
// pressing that key and unbinding it at once. A program that reads the key event only after
// the unbinding finds no symbol on the key, and the character never arrives; on a busy machine
// that happens often. So each character is first bound to a key code of its own, for the X
// server's whole life, and xdotool then finds it in the key map and remaps nothing.

/** The X key symbol of a character: Latin-1 as it is, the rest as 0x1000000 + its code point. */
function keysymOf(char) {
  const code = char.codePointAt(0);
  return code <= 0xff ? code : 0x1000000 + code;
}

/** The key map, `xmodmap -pk`: each key code with the key symbols bound to it. */
function keyMap() {
  const keys = new Map();
  for (const line of execFileSync("xmodmap", ["-pk"], { encoding: "utf8" }).split("\n")) {
    const match = /^\s*(\d+)\s(.*)$/.exec(line);
    if (!match) continue;
    const symbols = [...match[2].matchAll(/0x([0-9a-f]+)/gi)].map((found) => parseInt(found[1], 16));
    keys.set(Number(match[1]), symbols.filter((symbol) => symbol !== 0));
  }
  return keys;
}

const bound = new Set(); // characters known to be in this X server's key map

/** Binds each character of `text` the key map lacks to a free key code, keeping one free for
 *  xdotool; ASCII is on the keyboard already. */
export function bindKeys(text) {
  const wanted = [...new Set(text)].filter((char) => char.codePointAt(0) > 0x7f && !bound.has(char));
  if (wanted.length === 0) return;
  const keys = keyMap();
  const present = new Set([...keys.values()].flat());
  const missing = wanted.filter((char) => !present.has(keysymOf(char)));
  // From the top down: xdotool takes the lowest free key code for a character it must remap.
  // Key codes that earlier test files bound for their own characters (the X server outlives
  // each file) are free again once this file no longer needs what they hold.
  const needed = new Set([...bound, ...wanted].map(keysymOf));
  const reusable = (symbols) => symbols.every((symbol) => symbol > 0x10000ff && !needed.has(symbol));
  const free = [...keys].filter(([, symbols]) => symbols.length === 0 || reusable(symbols)).map(([code]) => code).reverse();
  if (missing.length > free.length - 1) {
    throw new Error(`the X key map has ${free.length} free key codes, too few to add ${JSON.stringify(missing.join(""))}`);
  }
  if (missing.length > 0) {
    const expressions = missing.map((char, i) => ["-e", `keycode ${free[i]} = 0x${keysymOf(char).toString(16)}`]);
    execFileSync("xmodmap", expressions.flat());
  }
  for (const char of wanted) bound.add(char);
}

/** Types `text` with real key presses through the X server, every character from its own key. */
export function typeText(text, { delay = 12 } = {}) {
  bindKeys(text);
  xdotool("type", "--delay", String(delay), text);
}

/** Types `text` into the focused text box until the box holds it, as its copy to the clipboard
 *  says: keys typed while the window's focus is still on its way to the box are lost. */
export async function typeIntoTextBox(text) {
  await waitFor(
    () => {
      press("ctrl+a");
      typeText(text);
      press("ctrl+a");
      press("ctrl+c");
      try {
        return execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", timeout: 5000 }) === text;
      } catch {
        return false;
      }
    },
    { interval: 500, what: "the text box to hold the typed note" },
  );
}

export const recoveryDir = (profile) => path.join(profile.home, ".tovan-ril", "recovery");

/** The backup files of the recovery folder, by name. */
export function backupFiles(profile) {
  const folder = recoveryDir(profile);
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder).filter((name) => name.startsWith("local-backup-") && name.endsWith(".json"));
}

export function readBackup(profile, name) {
  return JSON.parse(fs.readFileSync(path.join(recoveryDir(profile), name), "utf8"));
}

/** A note as the store keeps it: an unclassified plain note, with `fields` over that. */
export const storedNote = (id, content, fields = {}) => ({
  id,
  content,
  category: "미분류",
  tags: "",
  pinned: false,
  archived: false,
  updatedAt: "2026-12-16T08:00:00.000Z",
  revision: 1,
  sortOrder: 1000,
  imageIds: [],
  imageRefs: [],
  imageLayouts: {},
  attachmentMeta: {},
  textStyle: { fontSize: 16, bold: false, color: "#302c20" },
  ...fields,
});

/** Writes `backup` into the profile's recovery folder under `name` (by default one that the
 *  program wrote on 2025-12-16) and returns the folder. */
export function plantBackup(profile, backup, name = "local-backup-1765872000000000000-1-1.json") {
  const folder = recoveryDir(profile);
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, name), JSON.stringify(backup));
  return folder;
}

/** A backup written after `before` (a list of names) whose notes hold `content`: its name and note. */
export function newBackupWith(profile, before, content) {
  for (const name of backupFiles(profile)) {
    if (before.includes(name)) continue;
    try {
      const note = readBackup(profile, name).notes.find((entry) => entry.content === content);
      if (note) return { name, note };
    } catch {
      // still being renamed into place
    }
  }
  return null;
}

/** What the quick text box of `label` holds. */
export const quickText = (program, label = "main") =>
  program.eval(label, 'return document.getElementById("noteInput").value;');

/** Records where the focus goes in the page of `label` while its window has the focus; call
 *  before the window is shown. The end of a walk begun before the window was last hidden moves
 *  the focus in a window without it, and is not recorded. */
export const watchQuickFocus = (program, label = "main") =>
  program.eval(
    label,
    `window.__e2eFocus = [];
     if (!window.__e2eFocusWatched) {
       window.__e2eFocusWatched = true;
       document.addEventListener("focusin", (event) => {
         if (document.hasFocus()) window.__e2eFocus.push(event.target.id);
       });
     }
     return true;`,
  );

/** Waits until the window `label` (main unless given) is shown and its focus walk (text box,
 *  input-method reset, text box) has ended in the text box: keys typed earlier would land on
 *  the reset button. */
export async function quickInputFocused(program, { label = "main", ...options } = {}) {
  await waitFor(async () => (await program.window(label))?.visible, { what: `${label} to show`, ...options });
  await waitFor(
    () =>
      program.eval(
        label,
        `const walk = window.__e2eFocus.join(" ");
         return document.hasFocus() && document.activeElement?.id === "noteInput" && walk.endsWith("imeFocusReset noteInput");`,
      ),
    { what: `the focus in the quick text box of ${label}`, ...options },
  );
}

/** The fields the store leaves out while a note holds them at their defaults. */
const LEFT_OUT = {
  tags: "", pinned: false, archived: false, imageIds: [], imageRefs: [], imageLayouts: {}, attachmentMeta: {},
  textStyle: { fontSize: 16, bold: false, color: "#302c20" },
};

/** The store's notes, each with the fields the store leaves out at their defaults. */
export const storedNotes = async (program) =>
  (await program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]");')).map((note) => ({
    ...LEFT_OUT,
    ...note,
  }));

/** The status line of the quick area of `label`. */
export const quickStatus = (program, label = "main") =>
  program.eval(label, 'return document.getElementById("statusText").textContent;');

/** A quick note as a user writes it: the global shortcut, then the text typed into main, until
 *  the text box holds it. */
export async function typeQuickNote(program, text, options = {}) {
  await watchQuickFocus(program);
  press("ctrl+alt+n");
  await quickInputFocused(program, options);
  typeText(text);
  await waitFor(async () => (await quickText(program)) === text, { ...options, what: "the typed text" });
}

/** A quick note as a user saves it: typed (above), Ctrl+Enter, until the status line says
 *  "저장됨" (watched closely, so what follows starts right after it shows). */
export async function saveQuickNote(program, text, options = {}) {
  await typeQuickNote(program, text, options);
  press("ctrl+Return");
  await waitFor(async () => (await quickStatus(program)).startsWith("저장됨"), { ...options, interval: 1, what: "저장됨" });
}
