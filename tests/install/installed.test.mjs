// The installed program as its user meets it: started from its installed file, which has no
// test control socket, driven by real key presses and pointer clicks only, and read from the
// files it writes, its tray icon and its pixels. Where the viewer's controls are, and what
// the settings panel looks like once open, is measured first in the test build, which shows
// the same page in a window of the same size.
//
// PLUMQUILL_INSTALLED_PROGRAM names the program; PLUMQUILL_INSTALLED_PROFILE an empty folder
// for the profile, left in place so that the caller can look at the notes after the package
// is gone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { IDENTIFIER, descendants, makeProfile, mappedWindows, profileEnv, startMain, waitFor } from "../e2e/lib/program.mjs";
import { chooseTrayItem, press, startTray, trayIconCentre, waitVisible } from "../e2e/lib/desktop.mjs";
import { newBackupWith, typeIntoTextBox } from "../e2e/lib/quick_note.mjs";

const PROGRAM = process.env.PLUMQUILL_INSTALLED_PROGRAM;
const PROFILE = process.env.PLUMQUILL_INSTALLED_PROFILE;
const NOTE = "Written by the installed program";

const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" }).trim();

/** Clicks at (x, y) of the X window `xid`, in the window's own coordinates. */
const clickIn = (xid, { x, y }) => xdotool("mousemove", "--window", xid, String(x), String(y), "click", "1");

/** The colour of one pixel of the X window `xid` as the screen shows it, "#rrggbb". */
function pixel(xid, { x, y }) {
  const said = execFileSync("import", ["-window", xid, "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"], { encoding: "utf8" });
  return /#[0-9A-F]{6}/i.exec(said)[0].toLowerCase();
}

/** Waits until the X window `xid` has stopped moving and resizing (the window manager places it). */
async function holdsStill(xid) {
  const geometry = () => xdotool("getwindowgeometry", "--shell", xid).replace(/^(WINDOW|SCREEN)=.*$/gm, "");
  await waitFor(async () => {
    const before = geometry();
    await sleep(150);
    return geometry() === before;
  }, { what: `window ${xid} to hold still` });
}

/** The window of process `pid` that the key press `keys` maps. */
async function windowOpenedBy(pid, keys) {
  const before = new Set(mappedWindows(pid));
  press(keys);
  const xid = await waitFor(() => mappedWindows(pid).find((w) => !before.has(w)), { what: `a window for ${keys}` });
  await holdsStill(xid);
  return xid;
}

/** Where the settings button, the launch-at-login switch and the save button of the viewer are
 *  (its window's coordinates), and the colour the save button has once the panel is open,
 *  from the test build's viewer. */
async function viewerLayout() {
  const program = await startMain();
  try {
    press("ctrl+alt+m");
    await waitVisible(program, "viewer");
    await program.started("viewer");
    const xid = String((await program.window("viewer")).xid);
    await holdsStill(xid);
    const spot = (selector) =>
      program.eval(
        "viewer",
        `const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
         return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2),
                  inside: box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth };`,
      );
    const settings = await spot("#settingsButton");
    // The window's coordinates are the page's: the pointer put there rests on the button.
    xdotool("mousemove", "--window", xid, String(settings.x), String(settings.y));
    await waitFor(() => program.eval("viewer", 'return document.querySelector("#settingsButton").matches(":hover");'), {
      what: "the pointer over the settings button",
    });
    const panelShown = () =>
      program.eval("viewer", 'return document.getElementById("settingsPanel").classList.contains("show");');
    clickIn(xid, settings);
    await waitFor(panelShown, { what: "the settings panel" });
    const [autostart, save] = [await spot("#autostartInput"), await spot("#settingsSaveButton")];
    assert.ok(autostart.inside && save.inside, "the panel shows its switch and save button without scrolling");
    const open = await waitFor(async () => {
      const drawn = pixel(xid, save);
      await sleep(200);
      return pixel(xid, save) === drawn && drawn;
    }, { what: "the panel drawn" });
    press("Escape");
    await waitFor(async () => !(await panelShown()), { what: "the panel to close" });
    await waitFor(() => pixel(xid, save) !== open, { what: "the closed panel drawn" });
    return { settings, autostart, save, open };
  } finally {
    await program.kill();
  }
}

test("the installed program docks in the tray, saves a quick note to a backup and starts at login as itself", async () => {
  assert.ok(PROGRAM && PROFILE, "PLUMQUILL_INSTALLED_PROGRAM and PLUMQUILL_INSTALLED_PROFILE name the program and a folder");
  // The settings panel says how to reach the program where no tray is up: measure it with one.
  const tray = await startTray();
  const layout = await viewerLayout();
  const profile = makeProfile(PROFILE);
  const child = spawn(PROGRAM, [], { env: profileEnv(profile), cwd: profile.root, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const program = { pid: child.pid };
  try {
    const icon = await trayIconCentre("plumquill-tray");
    const exec = `"${fs.realpathSync(PROGRAM)}"`;
    const launcher = path.join(profile.data, "applications", "plumquill-quick-note.desktop");
    await waitFor(() => fs.existsSync(launcher), { what: "the quick-note launcher entry" });
    assert.match(fs.readFileSync(launcher, "utf8"), new RegExp(`^Exec=${exec.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")} --open-quick$`, "m"));

    // The tray icon is up before WebKit has loaded. The shortcut is pressed once main's page has
    // started, as its local storage on disk shows: a window shown before that can stay unpainted.
    const storage = path.join(profile.data, IDENTIFIER, "localstorage");
    await waitFor(() => fs.existsSync(storage) && fs.readdirSync(storage).length > 0, { timeout: 90000, what: "main's page" });
    const quick = await windowOpenedBy(child.pid, "ctrl+alt+n");
    await typeIntoTextBox(NOTE);
    press("ctrl+Return");
    await waitFor(() => newBackupWith(profile, [], NOTE), { what: "a backup holding the note" });
    await waitFor(() => !mappedWindows(child.pid).includes(quick), { what: "the quick note to hide" });

    const viewer = await windowOpenedBy(child.pid, "ctrl+alt+m");
    // Until the viewer's page has loaded, a click on the settings button does nothing: click
    // until the panel shows.
    await waitFor(
      () => {
        clickIn(viewer, layout.settings);
        return pixel(viewer, layout.save) === layout.open;
      },
      { timeout: 90000, interval: 500, what: "the settings panel" },
    );
    clickIn(viewer, layout.autostart);
    clickIn(viewer, layout.save);
    const entry = path.join(profile.config, "autostart", `${IDENTIFIER}.desktop`);
    await waitFor(() => fs.existsSync(entry), { what: "the autostart entry" });
    assert.equal(/^Exec=(.*)$/m.exec(fs.readFileSync(entry, "utf8"))[1], exec);

    await chooseTrayItem(program, icon, 3); // "종료"
    assert.deepEqual(await exited, { code: 0, signal: null }, output);
  } finally {
    if (child.exitCode === null && child.signalCode === null) {
      const helpers = descendants(child.pid);
      child.kill("SIGKILL");
      for (const helper of helpers) {
        try {
          process.kill(helper.pid, "SIGKILL");
        } catch {
          // gone with the program
        }
      }
    }
    tray.stop();
  }
});
