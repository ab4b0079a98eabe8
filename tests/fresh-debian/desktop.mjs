// tests/fresh-debian/desktop.mjs <pictures folder> <command…>: what a user of a fresh system sees
// of the program that <command> starts, on this (virtual) display: its icon docks in a classic X
// tray, the icon's menu opens, its first item opens the quick note, a note typed there in Korean
// is saved to a backup with Ctrl+Enter, and the menu's last item ends the program, which ends
// <command> with status 0 (the program runs with this process's HOME and XDG folders). The installed fonts must draw every Hangul
// syllable of the tray menu and of the page's own texts; the menu and the quick note are kept
// as pictures (tray-menu.png, quick-note.png) for a person to look at.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { IDENTIFIER, descendants, mappedWindows, waitFor } from "../e2e/lib/program.mjs";
import { chooseTrayItem, pointer, press, startTray, trayIconCentre } from "../e2e/lib/desktop.mjs";
import { backupFiles, newBackupWith, typeIntoTextBox } from "../e2e/lib/quick_note.mjs";

const [pictures, ...command] = process.argv.slice(2);
if (!pictures || command.length === 0) {
  console.error("usage: tests/fresh-debian/desktop.mjs <pictures folder> <command…>");
  process.exit(2);
}
const tree = path.join(path.dirname(new URL(import.meta.url).pathname), "../..");

/** The Hangul syllables of the tray menu's items and of the page's own texts. */
function koreanTexts() {
  const sources = ["src/core/tray_menu.cpp", "web/index.html", "web/src/i18n/messages.ts"];
  const text = sources.map((file) => fs.readFileSync(path.join(tree, file), "utf8")).join("");
  return [...new Set(text.match(/[\uac00-\ud7a3]/g))];
}

/** The syllables of `syllables` that no installed font has. */
const undrawable = (syllables) =>
  syllables.filter((s) => execFileSync("fc-list", [`:charset=${s.codePointAt(0).toString(16)}`, "family"], { encoding: "utf8" }).trim() === "");

function geometry(xid) {
  const said = execFileSync("xdotool", ["getwindowgeometry", "--shell", xid], { encoding: "utf8" });
  const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, "m").exec(said)[1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

/** A window of process `pid` on the screen that is not in `before` (GTK maps helper windows
 *  off the screen beside the ones it shows). */
const newWindow = (pid, before) =>
  mappedWindows(pid).find((w) => {
    const { x, y, width, height } = geometry(w);
    return !before.has(w) && x >= 0 && y >= 0 && width > 10 && height > 10;
  });

/** What the screen shows of window `xid`, as an image of format `format` ("rgb:-", a file). */
function screenOf(xid, format) {
  const { x, y, width, height } = geometry(xid);
  return execFileSync("import", ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-depth", "8", format]);
}

/** The number of dark pixels (text) in the RGB image `rgb`. */
function darkPixels(rgb) {
  let dark = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) if (rgb[i] < 128 && rgb[i + 1] < 128 && rgb[i + 2] < 128) dark++;
  return dark;
}

/** Waits until window `xid` shows the same pixels twice in a row a second apart, text among
 *  them: drawn. */
async function drawn(xid) {
  let before = screenOf(xid, "rgb:-");
  await waitFor(async () => {
    await sleep(1000);
    const now = screenOf(xid, "rgb:-");
    const same = now.equals(before);
    before = now;
    return same && darkPixels(now) > 100;
  }, { timeout: 90000, what: `window ${xid} drawn` });
}

const syllables = koreanTexts();
const missing = undrawable(syllables);
assert.deepEqual(missing, [], `no installed font draws ${missing.length} of the ${syllables.length} Hangul syllables`);
console.log(`fonts: all ${syllables.length} Hangul syllables of the tray menu and the page have a font`);

fs.mkdirSync(pictures, { recursive: true });
const NOTE = "새 학기 준비물: 공책, 색연필";
const notesBefore = backupFiles({ home: os.homedir() });
const tray = await startTray();
const started = spawn(command[0], command.slice(1), { stdio: ["ignore", "inherit", "inherit"] });
const ended = new Promise((resolve) => started.on("exit", (code, signal) => resolve({ code, signal })));
try {
  const icon = await trayIconCentre("plumquill-tray");
  console.log("tray: the icon docked");
  // The program itself, which <command> (make run, say) may have started below it.
  const pid = await waitFor(
    () => [{ pid: started.pid, name: fs.readFileSync(`/proc/${started.pid}/comm`, "utf8").trim() }, ...descendants(started.pid)]
      .find((p) => p.name === "plumquill")?.pid,
    { what: "the program's process" },
  );

  const before = new Set(mappedWindows(pid));
  pointer("mousemove", String(icon.x), String(icon.y), "click", "1");
  const menu = await waitFor(() => newWindow(pid, before), { what: "the tray menu" });
  await drawn(menu);
  screenOf(menu, path.join(pictures, "tray-menu.png"));
  pointer("key", "Escape");
  await waitFor(() => !mappedWindows(pid).includes(menu), { what: "the tray menu to close" });

  // A window shown before main's page has started can stay unpainted: its local storage on
  // disk says when it has.
  const storage = path.join(process.env.XDG_DATA_HOME || path.join(os.homedir(), ".local/share"), IDENTIFIER, "localstorage");
  await waitFor(() => fs.existsSync(storage) && fs.readdirSync(storage).length > 0, { timeout: 90000, what: "main's page" });
  await chooseTrayItem({ pid }, icon, 1); // "빠른 메모 열기"
  const quick = await waitFor(() => newWindow(pid, before), { what: "the quick note" });
  await typeIntoTextBox(NOTE);
  press("ctrl+End"); // the note as written, not selected
  await drawn(quick);
  screenOf(quick, path.join(pictures, "quick-note.png"));
  press("ctrl+Return");
  await waitFor(() => newBackupWith({ home: os.homedir() }, notesBefore, NOTE), { what: "a backup holding the note" });
  console.log(`pictures: ${pictures}/tray-menu.png, ${pictures}/quick-note.png`);

  await chooseTrayItem({ pid }, icon, 3); // "종료"
  assert.deepEqual(await ended, { code: 0, signal: null }, `${command.join(" ")} ended`);
  console.log("tray: 종료 ended the program");
} finally {
  if (started.exitCode === null && started.signalCode === null) {
    for (const { pid } of descendants(started.pid)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone already
      }
    }
    started.kill("SIGKILL");
  }
  tray.stop();
}
