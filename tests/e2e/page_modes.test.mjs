// The page as the real program shows it: pixels of `main` and a quick window opened by the
// global shortcut, and of a post-it window, each in the colours of its mode; the emoji the
// page draws, from the system's fonts.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

import { press } from "./lib/desktop.mjs";
import { startMain, waitFor } from "./lib/program.mjs";

/** The window's pixels as [r, g, b] triples, from the X server. */
function screenshot(xid) {
  const raw = execFileSync("import", ["-window", String(xid), "-depth", "8", "rgb:-"], { maxBuffer: 64 << 20 });
  const pixels = [];
  for (let i = 0; i + 2 < raw.length; i += 3) pixels.push([raw[i], raw[i + 1], raw[i + 2]]);
  return pixels;
}

/** The share of pixels within `tolerance` of one of the colours (hex "#rrggbb"). */
function shareNear(pixels, colours, tolerance = 24) {
  const targets = colours.map((hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)));
  const near = pixels.filter(([r, g, b]) =>
    targets.some(([tr, tg, tb]) => Math.abs(r - tr) <= tolerance && Math.abs(g - tg) <= tolerance && Math.abs(b - tb) <= tolerance),
  );
  return near.length / pixels.length;
}

// A quick or unclassified note's paper and its lighter shade; the second category's green ones.
const UNCLASSIFIED = ["#fff4a8", "#fff9cf"];
const CATEGORY_2 = ["#d8f3c8", "#effbe8"];

describe("the page in its mode, on screen", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  const shown = async (label) => {
    const window = await waitFor(async () => {
      const w = await program.window(label);
      return w?.visible && w;
    }, { what: `${label} on screen` });
    await program.pageReady(label);
    // Let the first frame of the page reach the window.
    await waitFor(() => program.eval(label, "return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));"));
    return window;
  };

  const cases = [
    { label: "main", keys: "ctrl+alt+n", paper: UNCLASSIFIED, other: CATEGORY_2, quick: true },
    { label: "quick-2", keys: "ctrl+alt+n", paper: UNCLASSIFIED, other: CATEGORY_2, quick: true },
    { label: "category-2", keys: "ctrl+super+alt+2", paper: CATEGORY_2, other: UNCLASSIFIED, quick: false },
  ];
  test("the emoji the page shows (🗑, 🎉) draw in colour, from an installed emoji font", async () => {
    // Drawn in black: a colour emoji font draws its own colours, while a font without the
    // character draws a black box, and a plain symbol font a black outline.
    const drawn = await program.eval(
      "main",
      `const canvas = document.createElement("canvas");
       canvas.width = canvas.height = 64;
       const g = canvas.getContext("2d", { willReadFrequently: true });
       return ["🗑", "🎉"].map((emoji) => {
         g.clearRect(0, 0, 64, 64);
         g.fillStyle = "#000";
         g.font = "40px sans-serif";
         g.textBaseline = "top";
         g.fillText(emoji, 8, 8);
         const data = g.getImageData(0, 0, 64, 64).data;
         let coloured = 0;
         for (let i = 0; i < data.length; i += 4)
           if (data[i + 3] > 128 && Math.max(data[i], data[i + 1], data[i + 2]) > 96) coloured++;
         return [emoji, coloured];
       });`,
    );
    for (const [emoji, coloured] of drawn) assert.ok(coloured > 100, `${emoji}: ${coloured} pixels drawn in colour`);
  });

  for (const c of cases) {
    test(`${c.label} shows the page in its mode`, async () => {
      press(c.keys);
      const window = await shown(c.label);
      const mode = await program.eval(c.label, 'return [...document.body.classList].includes("quick-mode");');
      assert.equal(mode, c.quick);
      const pixels = screenshot(window.xid);
      assert.ok(pixels.length > 100 * 100, "a whole window was captured");
      const paper = shareNear(pixels, c.paper);
      assert.ok(paper > 0.4, `${c.label}: ${(paper * 100).toFixed(0)}% of the window in its paper colour`);
      assert.ok(shareNear(pixels, c.other) < 0.05, `${c.label}: not in another mode's colour`);
    });
  }
});
