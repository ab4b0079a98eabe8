// The category manager and the shortcut settings of the real program, as a user takes them:
// category 3 renamed and recoloured in the viewer, its post-it window following at once and
// after a restart; a changed modifier pair in force on the X server.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";

import { makeProfile, startMain, waitFor, xprop } from "./lib/program.mjs";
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

/** Waits until the desktop's window lists name the window `label` as `title`. */
async function desktopTitleIs(program, label, title) {
  const { xid } = await program.window(label);
  await waitFor(() => xprop(xid, "_NET_WM_NAME").includes(JSON.stringify(title)), { what: `${label} to be titled ${title}` });
}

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
    await desktopTitleIs(program, "category-3", RENAMED);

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

describe("category 3 deleted in the manager", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  const boardNames = (program) =>
    program.eval("board", 'return [...document.querySelectorAll("#boardCategoryGrid .board-panel")].map((panel) => panel.dataset.category);');

  test("the board, the viewer's filter and the shortcuts have eight categories, each once", async () => {
    const left = ["해야할 일", "카테고리 2", "업무포털", "쿨 메시지", "카테고리 6", "학급 전달", "수학", "카테고리 9"];
    await openWithShortcut(program, "board", "ctrl+alt+a");
    await openWithShortcut(program, "viewer", "ctrl+alt+m");
    await openManager(program);
    await clickOn(program, "viewer", "#categoryRows .category-row:nth-child(3) .category-row-delete");
    await program.eval("viewer", 'document.getElementById("categorySaveButton").scrollIntoView({ block: "center" }); return true;');
    await clickOn(program, "viewer", "#categorySaveButton");

    await waitFor(async () => JSON.stringify(await boardNames(program)) === JSON.stringify(left), {
      what: "the board to show the eight left",
    });
    const filter = await program.eval("viewer", 'return [...document.querySelectorAll("#viewerCategory option")].map((option) => option.value);');
    assert.deepEqual(filter, ["", "미분류", ...left]);

    // The emptied slot's shortcut first: had it opened a window, that one would be on screen
    // by the time the eighth slot's is.
    press("ctrl+super+alt+9");
    press("ctrl+super+alt+8");
    await waitVisible(program, "category-8");
    await program.started("category-8");
    assert.equal((await postItLooks(program, "category-8"))[0], "카테고리 9");
    await desktopTitleIs(program, "category-8", "카테고리 9");
    assert.equal((await program.window("category-9"))?.visible ?? false, false);
    // A window that loads after the change does not bring the slot back.
    press("ctrl+super+alt+9");
    press("ctrl+super+alt+8");
    await waitVisible(program, "category-8", false);
    assert.equal((await program.window("category-9"))?.visible ?? false, false);
  });
});
