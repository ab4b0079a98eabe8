// Keys that dismiss windows, with real key presses: every key typed after a window is shown
// again reaches it (under a window manager and without one, shown by a shortcut or a second
// launch), and Escape closes the viewer, the board and the post-it windows.
import { test, describe, before, after } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import assert from "node:assert/strict";

import { launchAgain, startMain, startProgram, waitFor } from "./lib/program.mjs";
import { pointer, press, shellOp, startBareDisplay, waitGone, waitVisible } from "./lib/desktop.mjs";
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

describe("a click on the quick window's title bar, outside its buttons", () => {
  let program;
  before(async () => {
    program = await startMain();
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
  });
  after(() => program?.kill());

  /** A point of the title bar that no button covers, on the screen. */
  async function barSpot() {
    const origin = await shellOp(program, "main", "outerPosition");
    const spot = await program.eval(
      "main",
      `const bar = document.getElementById("titleBar").getBoundingClientRect();
       const y = bar.y + bar.height / 2;
       for (let x = bar.x + 4; x < bar.right; x += 4) {
         const hit = document.elementFromPoint(x, y);
         if (hit?.closest("#titleBar") && !hit.closest("button")) return { x, y };
       }
       return null;`,
    );
    return { x: Math.round(origin.x + spot.x), y: Math.round(origin.y + spot.y) };
  }

  // With the page busy as the button goes down, its request for a move reaches the shell only
  // after the release, as on a loaded machine.
  for (const { name, hold, busy } of [
    { name: "an instant click", hold: 0, busy: false },
    { name: "a click held 80 ms", hold: 80, busy: false },
    { name: "an instant click on a busy page", hold: 0, busy: true },
    { name: "a click held 80 ms on a busy page", hold: 80, busy: true },
  ]) {
    test(`${name} moves nothing, and the text box keeps the keys`, async () => {
      await program.eval("main", 'document.getElementById("noteInput").value = ""; return true;');
      await quickInputFocused(program);
      if (busy) {
        await program.eval(
          "main",
          `addEventListener("mousedown", () => { const end = performance.now() + 400; while (performance.now() < end); }, { capture: true, once: true });
           return true;`,
        );
      }
      const before = await shellOp(program, "main", "outerPosition");
      const at = await barSpot();
      pointer("mousemove", String(at.x), String(at.y));
      await sleep(100); // the pointer is over the page before the button goes down
      pointer("mousedown", "1");
      if (hold) await sleep(hold);
      pointer("mouseup", "1");
      // The pointer goes on without the button: a window that began moving would follow it.
      for (let step = 1; step <= 6; step++) {
        pointer("mousemove", String(at.x + step * 15), String(at.y + step * 10));
        await sleep(30);
      }
      typeText(TYPED);
      await waitFor(async () => (await quickText(program, "main")) === TYPED, { what: "the typed keys in the text box" });
      assert.equal(await program.eval("main", "return document.hasFocus();"), true);
      assert.deepEqual(await shellOp(program, "main", "outerPosition"), before);
    });
  }
});
