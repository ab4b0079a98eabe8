// The viewer's settings panel in the real program, with the real pointer: launch at login
// switched on and off (the XDG autostart entry appears and goes), the version, and a language
// chosen there taken by every open window.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { IDENTIFIER, startMain, waitFor } from "./lib/program.mjs";
import { clickOn, press, waitVisible } from "./lib/desktop.mjs";

async function openWithShortcut(program, label, shortcut) {
  press(shortcut);
  await waitVisible(program, label);
  await program.started(label);
}

const panelShown = (program) => program.eval("viewer", 'return document.getElementById("settingsPanel").classList.contains("show");');

async function openSettings(program) {
  await clickOn(program, "viewer", "#settingsButton");
  await waitFor(() => panelShown(program), { what: "the settings panel" });
}

/** Scrolls a control of the panel into sight, as the user would, and clicks it. */
async function clickInPanel(program, selector) {
  await program.eval("viewer", `document.querySelector(${JSON.stringify(selector)}).scrollIntoView({ block: "center" }); return true;`);
  await clickOn(program, "viewer", selector);
}

describe("the settings panel", () => {
  let program;
  before(async () => {
    program = await startMain();
    await openWithShortcut(program, "category-3", "ctrl+super+alt+3");
    await openWithShortcut(program, "viewer", "ctrl+alt+m");
  });
  after(() => program?.kill());

  test("launch at login switched from the panel: the autostart entry appears and goes", async () => {
    const entry = path.join(program.profile.config, "autostart", `${IDENTIFIER}.desktop`);
    for (const on of [true, false]) {
      await openSettings(program);
      assert.equal(await program.eval("viewer", 'return document.getElementById("autostartInput").checked;'), !on);
      await clickInPanel(program, "#autostartInput");
      await clickInPanel(program, "#settingsSaveButton");
      await waitFor(async () => !(await panelShown(program)), { what: "the panel to close" });
      assert.equal(fs.existsSync(entry), on);
    }
  });

  test("shows the program's version", async () => {
    await openSettings(program);
    const version = await program.eval("viewer", 'return document.getElementById("appVersionText").textContent;');
    assert.match(version, /^\d+\.\d+\.\d+/);
    press("Escape");
    await waitFor(async () => !(await panelShown(program)), { what: "the panel to close" });
  });

  test("a language chosen in the panel re-translates every open window", async () => {
    await openSettings(program);
    await program.eval(
      "viewer",
      `const select = document.getElementById("localeSelect");
       select.value = "en";
       select.dispatchEvent(new Event("change", { bubbles: true }));
       return true;`,
    );
    for (const label of ["viewer", "category-3", "main"]) {
      await waitFor(() => program.eval(label, 'return document.documentElement.lang === "en";'), { what: `${label} in English` });
    }
    assert.equal(await program.eval("main", 'return document.getElementById("saveButton").textContent;'), "Save");
    assert.equal(await program.eval("category-3", 'return document.getElementById("titleText").textContent;'), "카테고리 3");
  });
});
