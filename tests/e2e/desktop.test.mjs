// The desktop integration seen from outside: global shortcuts pressed on the X server,
// the quick and banner walks, window toggles, a second launch, the tray icon and its
// menu, a note dragged between post-it windows, the launcher and autostart entries.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import {
  IDENTIFIER,
  PROGRAM,
  descendants,
  launchAgain,
  makeProfile,
  mappedWindows,
  profileEnv,
  startProgram,
  waitFor,
} from "./lib/program.mjs";
import {
  chooseTrayItem,
  clearDeliveries,
  deliveries,
  pointer,
  press,
  recordDeliveries,
  shellOp,
  startStatusNotifierWatcher,
  startTray,
  textBoxFocused,
  trayIconCentre,
  waitGone,
  waitVisible,
  windowStates,
  windowsOfClass,
} from "./lib/desktop.mjs";

const QUICK = ["main", "quick-2", "quick-3", "quick-4", "quick-5", "quick-6", "quick-7", "quick-8", "quick-9"];
// Long enough for an action started by a key press to have shown itself, were it to act.
const SETTLE = 1500;

const invoke = (program, label, name, args = {}) => program.post(label, { kind: "invoke", name, args });

async function shownAndFocused(program, label) {
  await waitVisible(program, label);
  await waitFor(() => textBoxFocused(program, label), { what: `the text box of ${label} to have the focus` });
}

describe("global shortcuts", () => {
  let program;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
    await recordDeliveries(program, "main");
  });
  after(() => program?.kill());

  test("Ctrl+Alt+N walks main, quick-2 … quick-9, then brings quick-9 back", async () => {
    press("ctrl+alt+n");
    await shownAndFocused(program, "main");
    assert.deepEqual(await deliveries(program, "main", "quick-input-focus"), [["quick-input-focus", null]]);

    // Each press builds the next window; its page shows it and focuses its text box.
    for (const label of QUICK.slice(1)) {
      press("ctrl+alt+n");
      await shownAndFocused(program, label);
    }
    assert.deepEqual(
      (await windowStates(program)).filter(([l]) => QUICK.includes(l)),
      QUICK.map((l) => [l, true]).sort(([a], [b]) => a.localeCompare(b)),
    );

    // All nine visible: quick-9 is shown and focused once more and asked for input. It was
    // the spare, shown with an ask of its own that may still be on its way to its page: the
    // ask counted is one that came after main took the focus.
    await recordDeliveries(program, "quick-9");
    execFileSync("xdotool", ["windowactivate", String((await program.window("main")).xid)]);
    await waitFor(() => textBoxFocused(program, "main"), { what: "main to take the focus back" });
    await clearDeliveries(program, "quick-9");
    press("ctrl+alt+n");
    await waitFor(async () => (await deliveries(program, "quick-9", "quick-input-focus")).length >= 1, {
      what: "quick-9 to be asked for input",
    });
    await shownAndFocused(program, "quick-9");
    assert.equal((await program.windows()).filter((w) => QUICK.includes(w.label)).length, 9);
  });

  test("the walk shows the first window dismissed and builds one that was closed", async () => {
    // A persistent window is hidden when dismissed, any later one closed.
    const quick5 = (await program.window("quick-5")).xid;
    for (const label of ["quick-3", "quick-5"]) assert.deepEqual(await invoke(program, label, "hide_window"), { ok: null });
    await waitVisible(program, "quick-3", false);
    await waitGone(program, "quick-5", quick5);

    press("ctrl+alt+n");
    await shownAndFocused(program, "quick-3");
    assert.equal((await program.window("quick-5"))?.visible ?? false, false); // at most the spare, hidden
    press("ctrl+alt+n");
    await shownAndFocused(program, "quick-5");
  });

  test("Ctrl+Alt+B walks banner-1 … banner-3, then brings banner-3 back", async () => {
    for (const label of ["banner-1", "banner-2", "banner-3"]) {
      press("ctrl+alt+b");
      await shownAndFocused(program, label);
    }
    await recordDeliveries(program, "banner-3");
    press("ctrl+alt+b");
    await waitFor(async () => (await deliveries(program, "banner-3", "quick-input-focus")).length === 1, {
      what: "banner-3 to be asked for input",
    });
    assert.equal((await program.windows()).filter((w) => w.label.startsWith("banner-")).length, 3);
  });

  test("Ctrl+Alt+M toggles the viewer: built and shown, then synced and closed", async () => {
    press("ctrl+alt+m");
    await waitVisible(program, "viewer");
    await clearDeliveries(program, "main");
    press("ctrl+alt+m");
    await waitGone(program, "viewer");
    // Main hears of the close through its own page, which a loaded machine reaches later.
    const heard = await waitFor(async () => {
      const said = await deliveries(program, "main", "sync-request");
      return said.length > 0 && said;
    }, { what: "main to hear the sync request" });
    assert.deepEqual(heard, [["sync-request", null]]);
  });

  test("Ctrl+Alt+A toggles the board, fitted to its monitor", async () => {
    press("ctrl+alt+a");
    await waitVisible(program, "board");
    await program.pageReady("board");
    const monitor = await shellOp(program, "board", "currentMonitor");
    assert.deepEqual(await shellOp(program, "board", "outerPosition"), { x: monitor.position.x + 8, y: monitor.position.y + 8 });
    assert.deepEqual(await shellOp(program, "board", "outerSize"), {
      width: monitor.size.width - 16,
      height: monitor.size.height - 68,
    });
    press("ctrl+alt+a");
    await waitGone(program, "board");
  });

  test("Ctrl+Super+Alt with a digit or a numpad digit toggles the post-it windows", async () => {
    press("ctrl+super+alt+0");
    await waitVisible(program, "unclassified");
    press("ctrl+super+alt+KP_3");
    await waitVisible(program, "category-3");
    press("ctrl+super+alt+3");
    await waitGone(program, "category-3");
    press("ctrl+super+alt+KP_0");
    await waitGone(program, "unclassified");
  });

  test("a combination another program holds is refused, the others take effect", async () => {
    // A second program on its own profile: every default it tries is held by the first.
    const other = await startProgram();
    try {
      await other.pageReady("main");
      const answer = await invoke(other, "main", "apply_shortcut_bindings", {
        bindings: [
          { action: "quick", shortcut: "Ctrl+Alt+KeyN" },
          { action: "viewer", shortcut: "Ctrl+Shift+Alt+KeyJ" },
          { action: "board", shortcut: "Ctrl+Alt+Bogus" },
        ],
      });
      assert.deepEqual(answer, { ok: ["Ctrl+Alt+KeyN", "Ctrl+Alt+Bogus"] });
      press("ctrl+shift+alt+j");
      await waitVisible(other, "viewer");
      assert.equal(await program.window("viewer"), undefined);
    } finally {
      await other.kill();
    }
  });
});

describe("launching", () => {
  test('"--open-quick" at start shows main with its text box focused', async () => {
    const program = await startProgram({ args: ["--open-quick"] });
    try {
      await shownAndFocused(program, "main");
    } finally {
      await program.kill();
    }
  });

  test("a second launch hands its command line over and ends with 0", async () => {
    const program = await startProgram();
    try {
      await program.pageReady("main");
      await waitFor(() => program.window("quick-2"), { what: "the spare quick-2" });
      const plain = await launchAgain(program.profile, ["--OPEN-QUICK", "--open-quick=1"]);
      assert.deepEqual([plain.code, plain.signal], [0, null], plain.output);
      await sleep(SETTLE);
      assert.deepEqual(await windowStates(program), [["main", false], ["quick-2", false]]);

      const quick = await launchAgain(program.profile, ["--open-quick"]);
      assert.deepEqual([quick.code, quick.signal], [0, null], quick.output);
      await shownAndFocused(program, "main");
    } finally {
      await program.kill();
    }
  });

  test("the product program writes a launcher entry that opens a quick note", async () => {
    const profile = makeProfile();
    // Not installed, whatever this computer has installed: no system data folder but an empty one.
    const system = path.join(profile.root, "system");
    fs.mkdirSync(system);
    const first = spawn(PROGRAM, [], { env: { ...profileEnv(profile), XDG_DATA_DIRS: system }, stdio: "ignore" });
    try {
      const entry = path.join(profile.data, "applications", "plumquill-quick-note.desktop");
      const text = await waitFor(() => fs.existsSync(entry) && fs.readFileSync(entry, "utf8"), {
        what: "the launcher entry",
      });
      assert.match(text, /^Name=토반-릴 - 빠른 메모$/m);
      const exec = /^Exec=(.*)$/m.exec(text)[1];
      assert.equal(exec, `"${PROGRAM}" --open-quick`);
      // Gone from the menu once the program is removed; listed among the utilities.
      assert.equal(/^TryExec=(.*)$/m.exec(text)[1], PROGRAM);
      assert.match(text, /^Categories=Utility;$/m);
      // Not installed: the program's own icon, as a PNG file beside the entry.
      const icon = /^Icon=(.*)$/m.exec(text)[1];
      assert.equal(icon, path.join(profile.data, "icons", "hicolor", "32x32", "apps", "plumquill-quick-note.png"));
      assert.deepEqual([...fs.readFileSync(icon).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
      assert.deepEqual(mappedWindows(first.pid), []);
      // What the desktop runs for the entry: a second launch that opens a quick note.
      const launched = await launchAgain(profile, ["--open-quick"]);
      assert.equal(launched.code, 0, launched.output);
      await waitFor(() => mappedWindows(first.pid).length === 1, { what: "a quick note from the launcher entry" });
    } finally {
      const helpers = descendants(first.pid);
      first.kill("SIGKILL");
      for (const helper of helpers) spawn("kill", ["-9", String(helper.pid)]);
    }
  });

  test("installed, the launcher entry names the installed icon and the copy goes", async () => {
    const profile = makeProfile();
    const copy = path.join(profile.data, "icons", "hicolor", "32x32", "apps", "plumquill-quick-note.png");
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    fs.writeFileSync(copy, "from a start before the installation");
    const system = path.join(profile.root, "system");
    fs.mkdirSync(path.join(system, "icons", "hicolor", "scalable", "apps"), { recursive: true });
    fs.copyFileSync(
      new URL("../../packaging/icon.svg", import.meta.url),
      path.join(system, "icons", "hicolor", "scalable", "apps", `${IDENTIFIER}.svg`),
    );
    const env = { ...profileEnv(profile), XDG_DATA_DIRS: `${system}:${process.env.XDG_DATA_DIRS || "/usr/local/share:/usr/share"}` };
    const first = spawn(PROGRAM, [], { env, stdio: "ignore" });
    try {
      const entry = path.join(profile.data, "applications", "plumquill-quick-note.desktop");
      const text = await waitFor(() => fs.existsSync(entry) && fs.readFileSync(entry, "utf8"), {
        what: "the launcher entry",
      });
      assert.equal(/^Icon=(.*)$/m.exec(text)[1], IDENTIFIER);
      assert.equal(fs.existsSync(copy), false);
    } finally {
      const helpers = descendants(first.pid);
      first.kill("SIGKILL");
      for (const helper of helpers) spawn("kill", ["-9", String(helper.pid)]);
    }
  });

  test("launch at login switches an XDG autostart entry", async () => {
    const program = await startProgram();
    try {
      await program.pageReady("main");
      const entry = path.join(program.profile.config, "autostart", `${IDENTIFIER}.desktop`);
      assert.equal(await shellOp(program, "main", "autostartIsEnabled"), false);
      await shellOp(program, "main", "autostartEnable");
      assert.equal(await shellOp(program, "main", "autostartIsEnabled"), true);
      const text = fs.readFileSync(entry, "utf8");
      assert.equal(/^Exec=(.*)$/m.exec(text)[1], `"${fs.realpathSync(program.child.spawnfile)}"`);
      assert.equal(/^TryExec=(.*)$/m.exec(text)[1], fs.realpathSync(program.child.spawnfile));
      await shellOp(program, "main", "autostartDisable");
      assert.equal(fs.existsSync(entry), false);
      assert.equal(await shellOp(program, "main", "autostartIsEnabled"), false);
    } finally {
      await program.kill();
    }
  });
});

describe("tray", () => {
  let tray;
  before(async () => (tray = await startTray()));
  after(() => tray?.stop());

  test("its left-click stand-in opens a quick note, its menu toggles the viewer, and quit ends with 0", async () => {
    const program = await startProgram();
    let exited = false;
    try {
      await program.pageReady("main");
      const icon = await trayIconCentre("plumquill-tray");

      // Resting on the icon shows its tooltip, a window of the program's own.
      const before = mappedWindows(program.pid);
      pointer("mousemove", String(icon.x), String(icon.y));
      await waitFor(() => mappedWindows(program.pid).some((w) => !before.includes(w)), { what: "the tray tooltip" });

      // The secondary activation (a middle click) is the icon's left click; a burst of
      // clicks within 600 ms opens one quick note.
      pointer("click", "2", "click", "2");
      await shownAndFocused(program, "main");
      await sleep(SETTLE);
      assert.equal((await program.window("quick-2"))?.visible ?? false, false); // at most the spare, hidden
      // Neither docking nor the middle click made GTK complain.
      assert.doesNotMatch(program.errors, /CRITICAL/);

      await chooseTrayItem(program, icon, 2); // "전체 메모 열기"
      await waitVisible(program, "viewer");
      await chooseTrayItem(program, icon, 2);
      await waitGone(program, "viewer");

      await chooseTrayItem(program, icon, 3); // "종료", with windows visible
      const status = await program.exited;
      exited = true;
      assert.deepEqual(status, { code: 0, signal: null });
    } finally {
      if (!exited) await program.kill();
    }
  });
});

describe("tray with a StatusNotifier watcher", () => {
  let tray;
  before(async () => (tray = await startTray()));
  after(() => tray?.stop());

  test("the item registers with the watcher and no classic icon docks; when the watcher goes, the classic icon docks", async () => {
    const watcher = await startStatusNotifierWatcher();
    const program = await startProgram();
    let watching = true;
    try {
      await waitFor(() => watcher.registered().length === 1, { what: "the item to register" });
      await program.pageReady("main");
      await sleep(SETTLE);
      assert.deepEqual(windowsOfClass("plumquill-tray"), []);
      assert.equal(watcher.registered().length, 1);

      await watcher.stop();
      watching = false;
      await trayIconCentre("plumquill-tray");
      assert.doesNotMatch(program.errors, /CRITICAL/);
    } finally {
      if (watching) await watcher.stop();
      await program.kill();
    }
  });
});

describe("native note drag", () => {
  let program;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
  });
  after(() => program?.kill());

  test("a note dragged from one post-it window over another gets the hovers and the drop", async () => {
    press("ctrl+super+alt+0");
    press("ctrl+super+alt+3");
    for (const label of ["unclassified", "category-3"]) {
      await waitVisible(program, label);
      await program.pageReady(label);
    }
    // Side by side with a gap between them, whatever size the pages chose.
    const { width } = await shellOp(program, "unclassified", "outerSize");
    const place = { unclassified: 50, "category-3": 50 + width + 200 };
    for (const [label, x] of Object.entries(place)) {
      await shellOp(program, label, "setPosition", { x, y: 100 });
      await waitFor(async () => (await shellOp(program, label, "outerPosition")).x === x, { what: `${label} to move` });
    }
    const y = "200";
    const inSource = [place.unclassified + 100, place.unclassified + 110].map(String);
    const between = String(place.unclassified + width + 100);
    const inTarget = String(place["category-3"] + 100);
    for (const label of ["unclassified", "category-3", "main"]) await recordDeliveries(program, label);

    // The page hands the drag over while the button is held on a note of unclassified.
    pointer("mousemove", inSource[0], y, "mousedown", "1");
    const note = { id: "local-e2e", content: "끌어서 옮기기", category: "미분류" };
    assert.deepEqual(await invoke(program, "unclassified", "begin_note_drag", { note, sourceLabel: "e2e-source" }), {
      ok: null,
    });
    pointer("mousemove", inSource[1], y);
    await waitFor(async () => (await deliveries(program, "main", "native-drag-hover")).length === 1, {
      what: "the hover over unclassified",
    });
    pointer("mousemove", between, y);
    await waitFor(async () => (await deliveries(program, "main", "native-drag-hover")).length === 2, {
      what: "the hover between the windows",
    });
    pointer("mousemove", inTarget, y);
    await waitFor(async () => (await deliveries(program, "main", "native-drag-hover")).length === 3, {
      what: "the hover over category-3",
    });
    pointer("mouseup", "1");

    const drop = { category: "카테고리 3", note, sourceLabel: "e2e-source" };
    const expected = [
      ["native-drag-hover", "unclassified"],
      ["native-drag-hover", ""],
      ["native-drag-hover", "category-3"],
      ["native-drag-hover", ""],
      ["native-note-drop", drop],
    ];
    for (const label of ["main", "unclassified", "category-3"]) {
      const heard = await waitFor(async () => {
        const events = await deliveries(program, label, "native-drag-hover", "native-note-drop");
        return events.length === expected.length && events;
      }, { what: `${label} to hear the drag` });
      assert.deepEqual(heard, expected, label);
    }
  });
});
