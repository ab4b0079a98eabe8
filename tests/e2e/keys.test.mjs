// Keys that dismiss windows, with real key presses: every key typed after a window is shown
// again reaches it (under a window manager and without one, shown by a shortcut or a second
// launch), and Escape closes the viewer, the board and the post-it windows.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";

import { launchAgain, startMain, startProgram, waitFor } from "./lib/program.mjs";
import { press, startBareDisplay, waitGone, waitVisible } from "./lib/desktop.mjs";
import { quickInputFocused, quickText, typeText, watchQuickFocus } from "./lib/quick_note.mjs";

const TYPED = "xyz";

const hasFocus = (program, label) =>
  waitFor(() => program.eval(label, "return document.hasFocus();"), { what: `${label} to have the focus` });

/** Dismisses the focused window `label` with `key`, brings it back with `show`, types and
 *  reads what its text box got. */
async function dismissShowAndType(program, label, show, key = "Escape") {
  await hasFocus(program, label);
  press(key);
  await waitVisible(program, label, false);
  await program.eval(label, 'document.getElementById("noteInput").value = ""; return true;');
  await watchQuickFocus(program, label);
  await show();
  await quickInputFocused(program, { label });
  typeText(TYPED);
  return waitFor(
    async () => {
      const text = await quickText(program, label);
      return text.endsWith(TYPED.at(-1)) && text;
    },
    { what: `the typed keys in ${label}` },
  );
}

// Each window in the order the walks reach it: `main` is shown first, the next press builds
// the next window of its walk, and the same press brings a dismissed one back.
const WINDOWS = [
  ["main", "ctrl+alt+n"],
  ["quick-2", "ctrl+alt+n"],
  ["quick-3", "ctrl+alt+n"],
  ["banner-1", "ctrl+alt+b"],
];

function firstKeyAfterShowingAgain() {
  let program;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
  });
  after(() => program?.kill());

  for (const [label, shortcut] of WINDOWS) {
    test(`${label}: Escape, ${shortcut}, "${TYPED}" arrives whole`, async () => {
      press(shortcut);
      await waitVisible(program, label);
      await program.pageReady(label);
      assert.equal(await dismissShowAndType(program, label, () => press(shortcut)), TYPED);
    });
  }
}

describe("the first key after a window is shown again, under a window manager", firstKeyAfterShowingAgain);

describe("the first key after a window is shown again, without a window manager", () => {
  let display;
  before(async () => (display = await startBareDisplay()));
  after(() => display?.stop());
  firstKeyAfterShowingAgain();
});

describe("the first key after main is shown again otherwise", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  test("shown by a second launch with --open-quick", async () => {
    press("ctrl+alt+n");
    await waitVisible(program, "main");
    const typed = await dismissShowAndType(program, "main", async () => {
      const launched = await launchAgain(program.profile, ["--open-quick"]);
      assert.equal(launched.code, 0, launched.output);
    });
    assert.equal(typed, TYPED);
  });

  test("hidden by a key its page leaves unhandled", async () => {
    // A page that hides its window on F8 without taking the key: the web view hands the key
    // back after the window is gone.
    await program.eval(
      "main",
      `document.addEventListener("keydown", (event) => {
         if (event.key !== "F8") return;
         const message = { kind: "invoke", window: "main", name: "hide_window", args: {} };
         void window.webkit.messageHandlers.plumquill.postMessage(JSON.stringify(message));
       });
       return true;`,
    );
    await waitVisible(program, "main");
    assert.equal(await dismissShowAndType(program, "main", () => press("ctrl+alt+n"), "F8"), TYPED);
  });
});

describe("Escape in the list and board windows", () => {
  let program;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
  });
  after(() => program?.kill());

  const WINDOWS = [
    ["viewer", "ctrl+alt+m"],
    ["board", "ctrl+alt+a"],
    ["unclassified", "ctrl+super+alt+0"],
    ["category-3", "ctrl+super+alt+3"],
  ];
  for (const [label, shortcut] of WINDOWS) {
    test(`closes ${label} when nothing in it is open`, async () => {
      press(shortcut);
      await waitVisible(program, label);
      await program.pageReady(label);
      await hasFocus(program, label);
      press("Escape");
      await waitGone(program, label);
    });
  }
});
