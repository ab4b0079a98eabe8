// The board in the real program, as a user takes it: a note written in the unclassified
// panel's composer; category 3 renamed and recoloured in the viewer's manager, which the open
// board follows; the card dragged with the real pointer onto that panel, where category 3's
// post-it window shows it too; after a restart all of it is still there.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { storedNotes, typeText } from "./lib/quick_note.mjs";
import { clickOn, pointer, press, screenCentre, shellOp, waitGone, waitVisible } from "./lib/desktop.mjs";

const CONTENT = "board card";
const THIRD = "Science";
const COLOUR = "#336699";
const SHORTCUTS = { board: "ctrl+alt+a", viewer: "ctrl+alt+m", "category-3": "ctrl+super+alt+3" };

async function openWindow(program, label) {
  if ((await program.window(label))?.visible) return;
  press(SHORTCUTS[label]);
  await waitVisible(program, label);
  await program.started(label);
}

/** The card texts of a board panel. */
const panelCards = (program, category) =>
  program.eval(
    "board",
    `return [...document.querySelectorAll('#boardArea .board-panel[data-category=${JSON.stringify(category)}] .board-note > p')].map((p) => p.textContent);`,
  );

/** The header and paper colour of a board panel, null while there is none of that name. */
const panelLooks = (program, category) =>
  program.eval(
    "board",
    `const panel = document.querySelector('#boardArea .board-panel[data-category=${JSON.stringify(category)}]');
     return panel && [panel.querySelector("header strong").textContent, panel.style.getPropertyValue("--board-paper")];`,
  );

const rowTexts = (program, label) =>
  program.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');

const shows = (what, read, expected) =>
  waitFor(async () => JSON.stringify(await read()) === JSON.stringify(expected), { what: `${what} to show ${JSON.stringify(expected)}` });

describe("the board, end to end", () => {
  let profile;
  let program;

  before(async () => {
    profile = makeProfile();
    program = await startMain({ profile });
  });
  after(() => program?.kill());

  test("a note written in the unclassified panel's composer shows as its card", async () => {
    await openWindow(program, "category-3");
    // Every window keeps above the others, so category 3's may cover the board: it goes to the
    // bottom left, clear of the drag.
    const size = await shellOp(program, "category-3", "outerSize");
    await shellOp(program, "category-3", "setPosition", { x: 20, y: 1060 - size.height });
    await openWindow(program, "board");
    await clickOn(program, "board", '#boardArea .board-panel[data-category="미분류"] header button');
    await waitFor(
      () => program.eval("board", 'return document.activeElement?.classList.contains("board-composer") && document.hasFocus();'),
      { what: "the panel's composer to take the focus" },
    );
    typeText(CONTENT);
    press("ctrl+Return");
    await shows("the unclassified panel", () => panelCards(program, "미분류"), [CONTENT]);
    await waitFor(async () => (await storedNotes(program)).some((note) => note.content === CONTENT), { what: "the note in the store" });
  });

  test("category 3 renamed and recoloured in the viewer's manager: the open board follows", async () => {
    await openWindow(program, "viewer");
    await clickOn(program, "viewer", "#categoryManageButton");
    await waitFor(() => program.eval("viewer", 'return document.getElementById("categoryManagerPanel").classList.contains("show");'), {
      what: "the category manager",
    });
    const field = "#categoryRows .category-row:nth-child(3) input[type=text]";
    await clickOn(program, "viewer", field);
    await waitFor(() => program.eval("viewer", `return document.activeElement === document.querySelector(${JSON.stringify(field)});`), {
      what: "the name field to take the keys",
    });
    press("ctrl+a");
    typeText(THIRD);
    // The colour field's chooser is the toolkit's dialog; its choice reaches the page as this input.
    await program.eval(
      "viewer",
      `const field = document.querySelector("#categoryRows .category-row:nth-child(3) input[type=color]");
       field.value = ${JSON.stringify(COLOUR)};
       field.dispatchEvent(new Event("input", { bubbles: true }));
       document.getElementById("categorySaveButton").scrollIntoView({ block: "center" });
       return true;`,
    );
    await clickOn(program, "viewer", "#categorySaveButton");
    await shows("the renamed panel", () => panelLooks(program, THIRD), [`<${THIRD}>`, COLOUR]);
    assert.equal(await panelLooks(program, "카테고리 3"), null);
    await shows("category 3's window", () => rowTexts(program, "category-3"), []);
    // Toggled away, so it covers none of the board.
    press(SHORTCUTS.viewer);
    await waitGone(program, "viewer");
  });

  test("its card dragged with the pointer onto category 3's panel moves there and into category 3's window", async () => {
    const from = await screenCentre(program, "board", "#boardArea .board-note .board-drag-handle");
    const onto = await screenCentre(program, "board", `#boardArea .board-panel[data-category="${THIRD}"] .board-notes`);
    pointer("mousemove", String(from.x), String(from.y));
    await sleep(200);
    pointer("mousedown", "1");
    await sleep(200);
    // Small steps, as a hand moves: the web view starts the drag past its threshold.
    for (let step = 1; step <= 20; step += 1) {
      const x = Math.round(from.x + ((onto.x - from.x) * step) / 20);
      const y = Math.round(from.y + ((onto.y - from.y) * step) / 20);
      pointer("mousemove", String(x), String(y));
      await sleep(60);
    }
    await waitFor(() => program.eval("board", 'return document.querySelector(".board-panel.drop-target") !== null;'), {
      what: "category 3's panel to take the drag",
    });
    pointer("mouseup", "1");
    await shows("category 3's panel", () => panelCards(program, THIRD), [CONTENT]);
    await shows("the unclassified panel", () => panelCards(program, "미분류"), []);
    await shows("category 3's window", () => rowTexts(program, "category-3"), [CONTENT]);
    const [note] = await storedNotes(program);
    assert.deepEqual([note.category, note.sortOrder, note.revision], [THIRD, 1000, 2]);
  });

  test("after a restart the note, the name and the colour are still there", async () => {
    await program.exit(0);
    program = await startMain({ profile });
    const [note] = await storedNotes(program);
    assert.deepEqual([note.content, note.category, note.sortOrder], [CONTENT, THIRD, 1000]);
    await openWindow(program, "category-3");
    await shows("category 3's window", () => rowTexts(program, "category-3"), [CONTENT]);
    await openWindow(program, "board");
    await shows("category 3's panel", () => panelCards(program, THIRD), [CONTENT]);
    assert.deepEqual(await panelLooks(program, THIRD), [`<${THIRD}>`, COLOUR]);
  });
});

describe("Escape on the board while a panel's composer holds text", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  const composerState = (category) =>
    program.eval(
      "board",
      `const panel = document.querySelector('#boardArea .board-panel[data-category=${JSON.stringify(category)}]');
       const composer = panel.querySelector(".board-composer");
       return [panel.classList.contains("composing"), composer.value, document.activeElement === composer];`,
    );
  const until = async (what, test) => waitFor(async () => test(await composerState("수학")), { what });

  test("never closes the board over the text: the composer comes back with it until it is emptied", async () => {
    await openWindow(program, "board");
    await clickOn(program, "board", '#boardArea .board-panel[data-category="수학"] header button');
    await until("the composer to take the keys", ([, , focused]) => focused);
    typeText("half");
    await until("the typed text", ([, text]) => text === "half");
    // The focus goes elsewhere on the board, as a click on another panel's name takes it.
    await clickOn(program, "board", '#boardArea .board-panel[data-category="해야할 일"] header strong');
    await until("the focus to leave the composer", ([, , focused]) => !focused);

    press("Escape");
    await until("Escape to bring back the composer", ([open, , focused]) => open && focused);
    assert.deepEqual(await composerState("수학"), [true, "half", true]);
    press("Escape"); // in the composer: it closes, its text kept
    await until("the composer to close", ([open]) => !open);
    assert.equal((await composerState("수학"))[1], "half");
    press("Escape");
    await until("the held composer to come back", ([open, , focused]) => open && focused);
    assert.equal((await program.window("board"))?.visible, true);

    press("ctrl+a");
    press("BackSpace");
    await until("the composer to be emptied", ([, text]) => text === "");
    press("Escape");
    await until("the empty composer to close", ([open]) => !open);
    press("Escape");
    await waitGone(program, "board");
  });
});
