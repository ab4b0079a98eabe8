// The global shortcuts through the desktop portal, as a Wayland session that has them (KDE
// Plasma, GNOME from 48) gives them: a stand-in portal (portal_standin.py) takes the
// program's list and says when the desktop saw one pressed; the quick window it opens has
// the keyboard, and the program's own key grabs are not made beside it.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, startMain, waitFor, xprop } from "./lib/program.mjs";
import { backupFiles, newBackupWith, quickInputFocused, quickText, typeText, watchQuickFocus } from "./lib/quick_note.mjs";
import { press, waitVisible } from "./lib/desktop.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const QUICK = String((0x0009 << 16) | 32); // Ctrl+Alt+KeyN
const NOTE = "Through the portal: 3 questions for Friday";

describe("global shortcuts through the desktop portal", () => {
  let portal;
  const said = [];
  let program;
  let profile;
  let firstSession;

  const next = (what, match) =>
    waitFor(() => {
      const index = said.findIndex(match);
      return index >= 0 && said.splice(0, index + 1).at(-1);
    }, { what });

  before(async () => {
    portal = spawn(path.join(here, "portal_standin.py"), [], { stdio: ["pipe", "pipe", "inherit"] });
    readline.createInterface({ input: portal.stdout }).on("line", (line) => said.push(JSON.parse(line)));
    await next("the stand-in portal", (line) => line.ready);
    profile = makeProfile();
    program = await startMain({ profile, env: { XDG_SESSION_TYPE: "wayland" } });
  });
  after(async () => {
    await program?.kill();
    portal?.kill();
  });

  test("the 24 default shortcuts are bound to one session, each with the keys it would like", async () => {
    const { bound, session } = await next("the shortcuts bound", (line) => line.bound);
    firstSession = session;
    assert.equal(Object.keys(bound).length, 24);
    assert.equal(bound[QUICK], "CTRL+ALT+n");
    assert.equal(bound[String((0x2009 << 16) | 6)], "CTRL+ALT+LOGO+1");
    assert.equal(bound[String((0x2009 << 16) | 93)], "CTRL+ALT+LOGO+KP_9");
  });

  test("the desktop's press opens main with its text box focused, under the press's token; the note is stored", async () => {
    const before = backupFiles(profile);
    await watchQuickFocus(program);
    portal.stdin.write(`press ${QUICK}\n`);
    await quickInputFocused(program);
    // The window manager is shown the activation token the portal gave with the press.
    assert.match(xprop((await program.window("main")).xid, "_NET_STARTUP_ID"), /"standin-token"/);
    typeText(NOTE);
    await waitFor(async () => (await quickText(program)) === NOTE, { what: "the typed note" });
    press("ctrl+Return");
    await waitVisible(program, "main", false);
    const saved = await waitFor(() => newBackupWith(profile, before, NOTE), { what: "a backup holding the note" });
    assert.equal(saved.note.content, NOTE);
  });

  test("the program grabs no keys of its own beside the portal's", async () => {
    press("ctrl+alt+n");
    await sleep(1000);
    assert.equal((await program.window("main")).visible, false);
  });

  test("new bindings go to a new session; the old one is closed", async () => {
    const answer = await program.post("main", {
      kind: "invoke",
      name: "apply_shortcut_bindings",
      args: { bindings: [{ action: "quick", shortcut: "Shift+Alt+KeyN" }] },
    });
    assert.deepEqual(answer, { ok: [] });
    await next("the old session closed", (line) => line.closed && line.closed === firstSession);
    const { bound, session } = await next("the new binding", (line) => line.bound);
    assert.notEqual(session, firstSession);
    assert.deepEqual(bound, { [String(((0x0200 | 0x0001) << 16) | 32)]: "ALT+SHIFT+n" });
  });
});
