// The program on GNOME on Wayland, Debian 12's default desktop, with every key sent through
// the compositor as a keyboard's are (never XTest straight to Xwayland): the compositor
// decides which window gets them and runs GNOME's own shortcuts first. The program runs on
// Xwayland; the window in front is a native Wayland one, as GNOME's own programs are, or an
// Xwayland one.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";

import { E2E_PROGRAM, makeProfile, startMain, waitFor } from "../e2e/lib/program.mjs";
import { backupFiles, newBackupWith, quickInputFocused, quickText, watchQuickFocus } from "../e2e/lib/quick_note.mjs";
import { waitVisible } from "../e2e/lib/desktop.mjs";
import { RemoteKeys, customShortcuts, keysSeen, sessionEnv, startMediaKeys, startWitness } from "./gnome.mjs";

// Capitals and signs take Shift from the compositor's key map, as a typist's do.
const NOTES = {
  wayland: "Call Mina at 4:30, room #12 (bring the slides)!",
  x11: "Order 3 toner cartridges & 20 A4 reams; budget $120?",
};

describe("GNOME on Wayland: the quick note from any window", () => {
  let keys;
  let profile;
  let program;
  let mediaKeys;
  const witnesses = [];

  before(async () => {
    keys = await RemoteKeys.start();
    await keys.press("escape"); // GNOME Shell starts in its overview, where typing searches
    profile = makeProfile();
    mediaKeys = await startMediaKeys(profile);
    program = await startMain({ profile, env: sessionEnv() });
  });
  after(async () => {
    for (const witness of witnesses) witness.kill();
    mediaKeys?.kill();
    keys?.kill();
    await program?.kill();
  });

  async function inFront(backend) {
    const witness = await startWitness(backend);
    witnesses.push(witness);
    return witness;
  }

  test("at start the viewer offers GNOME's shortcut, as no tray shows the program", async () => {
    await waitVisible(program, "viewer");
    await program.started("viewer");
    const shown = await program.eval(
      "viewer",
      `await new Promise((done) => setTimeout(done, 200));
       return ["settingsPanel", "desktopShortcutButton", "trayMissingHint"].map((id) => {
         const element = document.getElementById(id);
         return id === "settingsPanel" ? element.classList.contains("show") : !element.hidden;
       });`,
    );
    assert.deepEqual(shown, [true, true, true]);
    assert.deepEqual(customShortcuts(), [], "nothing is made before the user asks");
  });

  test("until then Ctrl+Alt+N over a native Wayland window reaches only that window", async () => {
    await program.hide("viewer");
    const witness = await inFront("wayland");
    await keys.press("ctrl+alt+n");
    await waitFor(() => keysSeen(witness).includes("n"), { what: "the Wayland window to get the N" });
    await sleep(1000);
    assert.equal((await program.window("main")).visible, false);
    witness.kill();
  });

  test("the button makes it in GNOME's settings: Ctrl+Alt+N runs the program with --open-quick", async () => {
    await program.eval("viewer", 'document.getElementById("desktopShortcutButton").click(); return true;');
    await waitFor(
      async () => (await program.eval("viewer", 'return document.getElementById("settingsStatus").textContent;')) === "GNOME 단축키를 만들었습니다.",
      { what: "the panel to say the shortcut was made" },
    );
    assert.deepEqual(customShortcuts(), [
      {
        path: "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/plumquill-quick/",
        name: "토반-릴 빠른 메모",
        command: `'${E2E_PROGRAM}' --open-quick`,
        binding: "<Control><Alt>n",
      },
    ]);
    assert.equal(await program.eval("viewer", 'return !document.getElementById("desktopShortcutMade").hidden;'), true);
    await program.hide("viewer");
  });

  for (const backend of ["wayland", "x11"]) {
    test(`with a${backend === "x11" ? "n X11" : " native Wayland"} window in front: Ctrl+Alt+N, the typed note, Ctrl+Enter store it exactly`, async () => {
      const witness = await inFront(backend);
      const before = backupFiles(profile);
      await watchQuickFocus(program);
      await keys.press("ctrl+alt+n");
      await quickInputFocused(program);
      const typedFrom = witness.output.length;
      await keys.type(NOTES[backend]);
      await waitFor(async () => (await quickText(program)) === NOTES[backend], { what: "the text box to hold the typed note" });
      assert.deepEqual(keysSeen(witness, typedFrom), [], "no typed key reached the window behind");
      await keys.press("ctrl+Return");
      await waitVisible(program, "main", false);
      const saved = await waitFor(() => newBackupWith(profile, before, NOTES[backend]), { what: "a backup holding the note" });
      assert.equal(saved.note.content, NOTES[backend]);
      assert.equal((await program.window("quick-2"))?.visible ?? false, false, "one press, one quick window");
      await waitFor(() => witness.output.slice(typedFrom).includes("focus-in"), { what: "the keyboard back in the window behind" });
      witness.kill();
    });
  }

  test("Escape puts the quick window away and stores nothing", async () => {
    const witness = await inFront("wayland");
    await watchQuickFocus(program);
    await keys.press("ctrl+alt+n");
    await quickInputFocused(program);
    await keys.type("never mind");
    await waitFor(async () => (await quickText(program)) === "never mind", { what: "the typed text" });
    const before = backupFiles(profile);
    await keys.press("escape");
    await waitVisible(program, "main", false);
    await sleep(500); // a save would write its backup 250 ms after the store
    assert.equal(newBackupWith(profile, before, "never mind"), null);
    witness.kill();
  });
});
