// The category manager and the shortcut settings of the real program, as a user takes them:
// category 3 renamed and recoloured in the viewer, its post-it window following at once and
// after a restart; a changed modifier pair in force on the X server.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { clickOn, press, waitGone, waitVisible } from "./lib/desktop.mjs";
import { typeText } from "./lib/quick_note.mjs";

const RENAMED = "Science";
const COLOUR = "#336699";

async function openWithShortcut(program, label, shortcut) {
  press(shortcut);
  await waitVisible(program, label);
  await program.started(label);
}

/** The title and paper colour a post-it window shows. */
const postItLooks = (program, label) =>
  program.eval(label, 'return [document.getElementById("titleText").textContent, document.body.style.getPropertyValue("--paper")];');

const looksAre = (program, label, expected) =>
  waitFor(async () => JSON.stringify(await postItLooks(program, label)) === JSON.stringify(expected), {
    what: `${label} to show ${JSON.stringify(expected)}`,
  });

async function openManager(program) {
  await clickOn(program, "viewer", "#categoryManageButton");
  await waitFor(() => program.eval("viewer", 'return document.getElementById("categoryManagerPanel").classList.contains("show");'), {
    what: "the category manager",
  });
}

describe("category 3 renamed and recoloured in the manager", () => {
  let program;
  const profile = makeProfile();
  before(async () => {
    program = await startMain({ profile });
  });
  after(() => program?.kill());

  test("its post-it window follows without a restart, and still after one", async () => {
    await openWithShortcut(program, "category-3", "ctrl+super+alt+3");
    assert.deepEqual(await postItLooks(program, "category-3"), ["카테고리 3", "#ffe0b5"]);
    await openWithShortcut(program, "viewer", "ctrl+alt+m");
    await openManager(program);

    const field = "#categoryRows .category-row:nth-child(3) input[type=text]";
    await clickOn(program, "viewer", field);
    await waitFor(() => program.eval("viewer", `return document.activeElement === document.querySelector(${JSON.stringify(field)});`), {
      what: "the name field to take the keys",
    });
    press("ctrl+a");
    typeText(RENAMED);
    await waitFor(() => program.eval("viewer", `return document.activeElement.value === ${JSON.stringify(RENAMED)};`), { what: "the typed name" });
    // The colour field's own chooser is the toolkit's dialog; its choice reaches the page as this input.
    await program.eval(
      "viewer",
      `const field = document.querySelector("#categoryRows .category-row:nth-child(3) input[type=color]");
       field.value = ${JSON.stringify(COLOUR)};
       field.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
    );
    // The save button sits below nine rows: scrolled to, as the user would.
    await program.eval("viewer", 'document.getElementById("categorySaveButton").scrollIntoView({ block: "center" }); return true;');
    await clickOn(program, "viewer", "#categorySaveButton");
    await looksAre(program, "category-3", [RENAMED, COLOUR]);

    await program.exit(0);
    program = await startMain({ profile });
    await openWithShortcut(program, "category-3", "ctrl+super+alt+3");
    assert.deepEqual(await postItLooks(program, "category-3"), [RENAMED, COLOUR]);
  });
});

describe("a changed modifier pair", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  test("the old combination no longer opens the post-it window, the new one does", async () => {
    await openWithShortcut(program, "viewer", "ctrl+alt+m");
    await openManager(program);
    await program.eval("viewer", 'document.getElementById("numberModifierSelect").value = "Shift+Alt"; return true;');
    await clickOn(program, "viewer", "#shortcutSaveButton");
    await waitFor(
      async () => (await program.eval("viewer", 'return document.getElementById("shortcutStatus").textContent;')) === "모든 단축키가 적용되었습니다.",
      { what: "the shortcuts to be applied" },
    );

    press("ctrl+super+alt+5");
    // The new combination is pressed after the old one: had the old one still opened the
    // window, it would be on screen by the time the new one's window is.
    press("shift+alt+6");
    await waitVisible(program, "category-6");
    assert.equal((await program.window("category-5"))?.visible ?? false, false);
    press("shift+alt+5");
    await waitVisible(program, "category-5");
  });
});
