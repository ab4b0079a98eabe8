// The quick-note road as a user takes it: the global shortcut, typing, Ctrl+Enter, and the
// backup files the saving window writes into the recovery folder.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { waitFor } from "./program.mjs";

export const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" });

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

/** Records where the focus goes in `main`'s page; call before the shortcut is pressed. */
export const watchQuickFocus = (program) =>
  program.eval(
    "main",
    `window.__e2eFocus = [];
     if (!window.__e2eFocusWatched) {
       window.__e2eFocusWatched = true;
       document.addEventListener("focusin", (event) => window.__e2eFocus.push(event.target.id));
     }
     return true;`,
  );

/** Waits until `main` is shown and its focus walk (text box, input-method reset, text box)
 *  has ended in the text box: keys typed earlier would land on the reset button. */
export async function quickInputFocused(program, options = {}) {
  await waitFor(async () => (await program.window("main"))?.visible, { what: "main to show", ...options });
  await waitFor(
    () =>
      program.eval(
        "main",
        `const walk = window.__e2eFocus.join(" ");
         return document.hasFocus() && document.activeElement?.id === "noteInput" && walk.endsWith("imeFocusReset noteInput");`,
      ),
    { what: "the focus in the quick text box", ...options },
  );
}

/** The notes the page's store holds in `main`. */
export const storedNotes = (program) =>
  program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]");');
