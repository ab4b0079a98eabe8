// The windows behaving like a desktop's, with real input under the window manager: the focus
// goes on to the topmost window left when one goes away, and back after the colour chooser;
// the edges of a frameless window resize it, never below its minimum, and the size outlives a
// restart; a drop zone lights up while files from another program are over it; a download
// says where the file went.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";

import { makeProfile, mappedWindows, startMain, startProgram, waitFor } from "./lib/program.mjs";
import { clickOn, dragFiles, pointer, press, screenCentre, shellOp, waitGone, waitVisible } from "./lib/desktop.mjs";
import { quickInputFocused, quickText, typeText, watchQuickFocus } from "./lib/quick_note.mjs";

const QUICK_WALK = ["main", "quick-2", "quick-3", "quick-4"];

const activeWindow = () => {
  try {
    return Number(execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim());
  } catch {
    return 0; // no window has the focus
  }
};

/** Opens the first `count` quick windows by their shortcut, each with a line typed into it. */
async function openQuickWindows(program, count) {
  for (const label of QUICK_WALK.slice(0, count)) {
    press("ctrl+alt+n");
    await waitVisible(program, label);
    await program.started(label);
    await waitFor(
      () => program.eval(label, 'return document.hasFocus() && document.activeElement?.id === "noteInput";'),
      { what: `the focus in ${label}'s text box` },
    );
    await sleep(300); // the focus walk through the input-method reset has ended
    typeText(`${label} `);
    await waitFor(async () => (await quickText(program, label)) === `${label} `, { what: `the text in ${label}` });
  }
}

// How the topmost quick window is put away, and which window's text box takes the keys next.
const DISMISSALS = [
  { windows: 2, how: "Ctrl+Enter", receiver: "main" },
  { windows: 2, how: "Escape", receiver: "main" },
  { windows: 2, how: "×", receiver: "main" },
  { windows: 4, how: "Ctrl+Enter", receiver: "quick-3" },
  { windows: 4, how: "Escape", receiver: "quick-3" },
  { windows: 4, how: "×", receiver: "quick-3" },
];

async function dismiss(program, label, how) {
  if (how === "Ctrl+Enter") press("ctrl+Return");
  else if (how === "Escape") press("Escape");
  else await clickOn(program, label, "#closeButton");
}

describe("the focus when a window goes away", () => {
  for (const { windows, how, receiver } of DISMISSALS) {
    const leaving = QUICK_WALK[windows - 1];
    test(`${how} in ${leaving} of ${windows} windows: the next keys go to ${receiver}'s text box`, async () => {
      const program = await startProgram();
      try {
        await program.pageReady("main");
        await openQuickWindows(program, windows);
        await watchQuickFocus(program, receiver);
        const xid = (await program.window(leaving)).xid;
        await dismiss(program, leaving, how);
        // A persistent window hides, a later one closes (and a spare takes its label).
        await waitFor(async () => {
          const window = await program.window(leaving);
          return !window?.visible || window.xid !== xid;
        }, { what: `${leaving} to go away` });
        await quickInputFocused(program, { label: receiver });
        assert.equal(activeWindow(), (await program.window(receiver)).xid);
        typeText("next");
        await waitFor(async () => (await quickText(program, receiver)) === `${receiver} next`, {
          what: `the keys in ${receiver}`,
        });
      } finally {
        await program.kill();
      }
    });
  }

  test("the category manager's colour chooser gives the focus back to the viewer when it closes", async () => {
    const program = await startMain();
    try {
      press("ctrl+alt+m");
      await waitVisible(program, "viewer");
      await program.started("viewer");
      await clickOn(program, "viewer", "#categoryManageButton");
      const before = new Set(mappedWindows(program.pid));
      await clickOn(program, "viewer", "#categoryRows input[type=color]");
      const chooser = await waitFor(() => mappedWindows(program.pid).find((xid) => !before.has(xid)), {
        what: "the colour chooser",
      });
      await waitFor(() => activeWindow() === Number(chooser), { what: "the chooser to take the focus" });
      press("Escape");
      const viewer = (await program.window("viewer")).xid;
      await waitFor(() => activeWindow() === viewer, { what: "the viewer to have the focus again" });
      assert.deepEqual(
        await program.eval("viewer", 'return [document.hasFocus(), document.activeElement?.type];'),
        [true, "color"],
      );
    } finally {
      await program.kill();
    }
  });
});

/** Presses the primary button at `from`, moves the pointer in small steps by (dx, dy) and
 *  releases it, as a user drags. */
async function drag(from, dx, dy) {
  pointer("mousemove", String(from.x), String(from.y));
  await sleep(150);
  pointer("mousedown", "1");
  const steps = 10;
  for (let i = 1; i <= steps; i += 1) {
    pointer("mousemove", String(Math.round(from.x + (dx * i) / steps)), String(Math.round(from.y + (dy * i) / steps)));
    await sleep(30);
  }
  await sleep(150);
  pointer("mouseup", "1");
}

const geometry = async (program, label) => ({
  ...(await shellOp(program, label, "outerPosition")),
  ...(await shellOp(program, label, "outerSize")),
});

const savedGeometry = (program, label) =>
  program.eval(label, `return JSON.parse(localStorage.getItem("plumquill-window-geometry:${label}"));`);

describe("resizing a frameless window by its edges", () => {
  const profile = makeProfile();
  let program;
  before(async () => {
    program = await startMain({ profile });
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
  });
  after(() => program?.kill());

  test("the left edge, two pixels inside the border, widens main towards the left", async () => {
    const start = await geometry(program, "main");
    await drag({ x: start.x + 2, y: start.y + Math.round(start.height / 2) }, -100, 0);
    await waitFor(async () => (await geometry(program, "main")).width === start.width + 100, { what: "the wider main" });
    const now = await geometry(program, "main");
    assert.deepEqual([now.x, now.y, now.height], [start.x - 100, start.y, start.height]);
  });

  test("the top left corner shrinks it down to its minimum size and no further", async () => {
    const start = await geometry(program, "main");
    await drag({ x: start.x + 1, y: start.y + 1 }, 400, 400);
    await waitFor(async () => (await geometry(program, "main")).width === 160, { what: "main at its minimum" });
    const now = await geometry(program, "main");
    assert.deepEqual([now.width, now.height], [160, 120]);
    assert.deepEqual([now.x + now.width, now.y + now.height], [start.x + start.width, start.y + start.height]);
    await waitFor(async () => (await savedGeometry(program, "main"))?.width === 160, { what: "the saved geometry" });
  });

  test("after a restart main comes back at the size it was given", async () => {
    const left = await geometry(program, "main");
    await program.exit(0);
    program = await startMain({ profile });
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    assert.deepEqual(await geometry(program, "main"), left);
  });
});

describe("files from another program over a drop zone", () => {
  let program;
  let file;
  before(async () => {
    program = await startMain();
    file = path.join(program.profile.root, "메모.txt");
    fs.writeFileSync(file, "dragged in");
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
  });
  after(() => program?.kill());

  const lit = () =>
    program.eval("main", 'return [...document.querySelectorAll(".image-drag-over")].map((zone) => zone.className);');

  test("light the quick area while they are over it, until they leave or drop", async () => {
    const target = await screenCentre(program, "main", "#noteInput");
    const seen = [];
    const answer = await dragFiles([pathToFileURL(file).href], target, {
      held: async () => {
        seen.push(await waitFor(async () => (await lit()).length > 0 && (await lit()), { what: "a lit drop zone" }));
        pointer("mousemove", "600", "300"); // off every window of the program
        await waitFor(async () => (await lit()).length === 0, { what: "the zone to go dark" });
        pointer("mousemove", String(target.x), String(target.y));
        seen.push(await waitFor(async () => (await lit()).length > 0 && (await lit()), { what: "the zone lit again" }));
        await sleep(200);
      },
    });
    assert.equal(answer, "dropped");
    assert.deepEqual(seen, [["content-area image-drag-over"], ["content-area image-drag-over"]]);
    await waitFor(
      () => program.eval("main", 'return document.querySelectorAll("#quickImagePreview .quick-file-item").length === 1;'),
      { what: "the dropped file in the quick area" },
    );
    assert.deepEqual(await lit(), []);
  });
});

// The smallest PNG picture there is: one red pixel.
const RED_PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC",
  "base64",
);

/** A note holding one picture, stored in the program, shown and chosen in the viewer. */
async function showPictureNote(program) {
  const saved = await program.post("main", {
    kind: "invoke",
    name: "save_local_attachment",
    args: { id: "image-e2e", mimeType: "image/png", dataBase64: RED_PIXEL_PNG.toString("base64") },
  });
  assert.deepEqual(saved, { ok: null });
  const note = {
    id: "local-e2e-picture", content: "사진 한 장", category: "미분류", tags: "", pinned: false, archived: false,
    updatedAt: new Date().toISOString(), revision: 1, sortOrder: 0, imageIds: ["image-e2e"], imageLayouts: {},
    attachmentMeta: { "image-e2e": { name: "빨강.png", mimeType: "image/png" } },
  };
  // A store one revision ahead of main's, which every window takes.
  const revision = await program.eval("main", 'return Number(localStorage.getItem("plumquill-notes-store-revision-v1") ?? 0) + 1;');
  await program.post("main", { kind: "emit", event: "notes-local-changed", payload: { notes: [note], revision } });
  press("ctrl+alt+m");
  await waitVisible(program, "viewer");
  await program.started("viewer");
  await clickOn(program, "viewer", "#notesList > .viewer-note > p");
  // Drawn, and its frame's size recorded in the note, which draws the row once more.
  await waitFor(
    () =>
      program.eval(
        "viewer",
        `const notes = JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]");
         return notes.some((note) => note.imageLayouts?.["image-e2e"]) && document.querySelector(".note-image-frame img") !== null;`,
      ),
    { what: "the picture in the row" },
  );
  await sleep(300);
}

const viewerStatus = (program) => program.eval("viewer", 'return document.getElementById("viewerStatus").textContent;');

describe("the lightbox's download button", () => {
  test("says which file it saved and in which folder", async () => {
    const profile = makeProfile();
    const program = await startMain({ profile });
    try {
      await showPictureNote(program);
      await clickOn(program, "viewer", ".note-image-frame img");
      await waitFor(() => program.eval("viewer", 'return document.getElementById("imageLightbox").classList.contains("show");'), {
        what: "the lightbox",
      });
      await clickOn(program, "viewer", "#imageLightboxDownload");
      // No download folder is named in this profile's desktop settings: the home folder serves.
      const copy = path.join(profile.home, "빨강.png");
      await waitFor(() => fs.existsSync(copy) && fs.readFileSync(copy).equals(RED_PIXEL_PNG), { what: "the saved picture" });
      await waitFor(async () => (await viewerStatus(program)) === `빨강.png 다운로드를 마쳤습니다. · ${profile.home}에 저장됨`, {
        what: "the saved line",
      });
    } finally {
      await program.kill();
    }
  });

  test("says why, when the download folder is a file", async () => {
    const profile = makeProfile();
    const downloads = path.join(profile.home, "Downloads");
    fs.writeFileSync(downloads, "not a folder");
    fs.writeFileSync(path.join(profile.config, "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
    const program = await startMain({ profile });
    try {
      await showPictureNote(program);
      await clickOn(program, "viewer", ".note-image-frame img");
      await clickOn(program, "viewer", "#imageLightboxDownload");
      await waitFor(
        async () =>
          (await viewerStatus(program)) === `파일 다운로드 실패: 다운로드한 파일을 저장할 수 없습니다: ${downloads}: Not a directory`,
        { what: "the failure in the viewer's status" },
      );
    } finally {
      await program.kill();
    }
  });
});

/** The pixels of a screen rectangle, each as [r, g, b], read from a screenshot of the root window. */
function screenPixels({ x, y, width, height }) {
  const text = execFileSync("import", ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "txt:-"], {
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  });
  return [...text.matchAll(/^\d+,\d+: \((\d+),(\d+),(\d+)/gm)].map((match) => match.slice(1, 4).map(Number));
}

describe("an emoji typed into a quick note", () => {
  test("is drawn in colour, beside Korean in the CJK font", async () => {
    const program = await startMain();
    try {
      await watchQuickFocus(program);
      press("ctrl+alt+n");
      await quickInputFocused(program);
      typeText("😀 웃음");
      await waitFor(async () => (await quickText(program)) === "😀 웃음", { what: "the typed text" });
      await sleep(300); // drawn
      const origin = await shellOp(program, "main", "outerPosition");
      const box = await program.eval(
        "main",
        `const input = document.getElementById("noteInput");
         const box = input.getBoundingClientRect();
         const style = getComputedStyle(input);
         return { x: box.x + parseFloat(style.paddingLeft), y: box.y + parseFloat(style.paddingTop),
                  line: parseFloat(style.lineHeight) || 24, font: style.fontFamily };`,
      );
      assert.match(box.font, /^"Noto Sans CJK KR", "Noto Color Emoji", sans-serif$/);
      // The first character's place: a glyph drawn in outline has only the ink and the paper
      // and what lies between; the colour emoji has its own yellow.
      const pixels = screenPixels({ x: Math.round(origin.x + box.x), y: Math.round(origin.y + box.y), width: 30, height: Math.ceil(box.line) });
      const vivid = pixels.filter(([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b) > 150);
      assert.ok(vivid.length > 20, `${vivid.length} vivid pixels in the emoji's place`);
    } finally {
      await program.kill();
    }
  });
});

describe("the web view's context menu", () => {
  let program;
  before(async () => {
    program = await startMain();
  });
  after(() => program?.kill());

  /** Right-clicks the element and answers the program's windows that came up for it. */
  async function rightClick(label, selector) {
    const before = new Set(mappedWindows(program.pid));
    const at = await screenCentre(program, label, selector);
    pointer("mousemove", String(at.x), String(at.y), "click", "3");
    await sleep(800);
    const menus = mappedWindows(program.pid).filter((xid) => !before.has(xid));
    if (menus.length > 0) press("Escape");
    await waitFor(() => mappedWindows(program.pid).every((xid) => !menus.includes(xid)), { what: "the menu to close" });
    return menus;
  }

  test("opens in a text box, with its editing items", async () => {
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    assert.notDeepEqual(await rightClick("main", "#noteInput"), []);
  });

  test("does not open outside a text box, where it held only back, forward, stop and reload", async () => {
    press("ctrl+alt+m");
    await waitVisible(program, "viewer");
    await program.started("viewer");
    assert.deepEqual(await rightClick("viewer", "#notesList"), []);
  });
});
