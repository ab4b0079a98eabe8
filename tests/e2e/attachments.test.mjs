// Attaching, end to end with the real X clipboard, files dragged from another program and the
// attach button's chooser: a pasted screenshot and dropped files wait in the quick area (or
// become a post-it note), a drop of anything but local files is refused, the chooser gives the
// focus back, and the pending strip fits its window.
import { test, describe, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { startMain, startProgram, waitFor, xprop } from "./lib/program.mjs";
import { clickOn, copyToClipboard, dragFiles, press, screenCentre, waitVisible } from "./lib/desktop.mjs";
import { quickInputFocused, quickText, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";

/** What waits in the quick area of `label`: picture count and file names. */
const pending = (program, label) =>
  program.eval(
    label,
    `const strip = document.getElementById("quickImagePreview");
     return { pictures: strip.querySelectorAll(".quick-image-item").length,
              files: [...strip.querySelectorAll(".quick-file-item span")].map((name) => name.textContent) };`,
  );

const clearQuickArea = (program, label) =>
  program.eval(
    label,
    `document.getElementById("noteInput").value = "";
     for (const button of document.querySelectorAll("#quickImagePreview button")) button.click();
     return true;`,
  );

/** Shows main by its shortcut with its text box focused; hidden first, so the walk stops there. */
async function showMain(program) {
  await program.hide("main");
  await waitVisible(program, "main", false);
  await watchQuickFocus(program);
  press("ctrl+alt+n");
  await quickInputFocused(program);
}

/** Ctrl+Enter in main: the note whose content is `content`, once stored and main has hidden. */
async function saveInMain(program, content) {
  press("ctrl+Return");
  const note = await waitFor(async () => (await storedNotes(program)).find((stored) => stored.content === content), {
    what: `the note "${content}"`,
  });
  await waitVisible(program, "main", false);
  return note;
}

const attachmentBytes = (program, id) =>
  fs.readFileSync(path.join(program.profile.home, ".tovan-ril", "attachments", `${id}.bin`));

describe("attaching in the real program", () => {
  let program;
  let files;
  before(async () => {
    program = await startMain();
    const folder = fs.mkdtempSync(path.join(program.profile.root, "files-"));
    files = {
      picture: path.join(folder, "red.png"),
      text: path.join(folder, "a.txt"),
      large: path.join(folder, "large.bin"),
    };
    execFileSync("convert", ["-size", "40x30", "xc:red", files.picture]);
    fs.writeFileSync(files.text, "hello");
    fs.writeFileSync(files.large, Buffer.alloc(10 * 1024 * 1024 + 1));
    await showMain(program);
  });
  after(() => program?.kill());
  beforeEach(() => clearQuickArea(program, "main"));

  test("a screenshot pasted into the text box waits as a picture and Ctrl+Enter saves its bytes", async () => {
    const clipboard = await copyToClipboard("image/png", files.picture);
    try {
      press("ctrl+v");
      await waitFor(async () => (await pending(program, "main")).pictures === 1, { what: "the pasted picture" });
    } finally {
      clipboard.release();
    }
    assert.equal(await quickText(program), "");
    const note = await saveInMain(program, "사진 메모");
    assert.equal(note.imageIds.length, 1);
    const [id] = note.imageIds;
    assert.equal(note.attachmentMeta[id].mimeType, "image/png");
    assert.deepEqual(attachmentBytes(program, id), fs.readFileSync(files.picture));
    await showMain(program);
  });

  test("pasted text still pastes as text", async () => {
    const clipboard = await copyToClipboard("UTF8_STRING", files.text);
    try {
      press("ctrl+v");
      await waitFor(async () => (await quickText(program)) === "hello", { what: "the pasted text" });
    } finally {
      clipboard.release();
    }
    assert.deepEqual(await pending(program, "main"), { pictures: 0, files: [] });
  });

  test("files dragged from a file manager wait as attachments; no file address is typed", async () => {
    const uris = [files.picture, files.text].map((file) => pathToFileURL(file).href);
    assert.equal(await dragFiles(uris, await screenCentre(program, "main", "#noteInput")), "dropped");
    await waitFor(async () => (await pending(program, "main")).files.length === 1, { what: "the dropped files" });
    assert.deepEqual(await pending(program, "main"), { pictures: 1, files: ["첨부 · a.txt"] });
    assert.equal(await quickText(program), "");
  });

  test("a file over 10 MiB is dropped with the others and skipped by the limit", async () => {
    const uris = [files.large, files.picture].map((file) => pathToFileURL(file).href);
    assert.equal(await dragFiles(uris, await screenCentre(program, "main", "#noteInput")), "dropped");
    await waitFor(async () => (await pending(program, "main")).pictures === 1, { what: "the dropped picture" });
    assert.deepEqual(await pending(program, "main"), { pictures: 1, files: [] });
  });

  test("a drop of anything but files on this machine is refused", async () => {
    const cases = [["https://example.com/red.png"], [pathToFileURL(files.text).href, "https://example.com/b.txt"], ["file://elsewhere/tmp/a.txt"]];
    for (const uris of cases) {
      assert.equal(await dragFiles(uris, await screenCentre(program, "main", "#noteInput")), "refused", uris.join(" "));
    }
    assert.deepEqual(await pending(program, "main"), { pictures: 0, files: [] });
    assert.equal(await quickText(program), "");
  });

  test("files dropped on a quick window the shell takes drops for wait there too", async () => {
    press("ctrl+alt+n");
    await waitVisible(program, "quick-2");
    await program.pageReady("quick-2");
    const uris = [files.text].map((file) => pathToFileURL(file).href);
    assert.equal(await dragFiles(uris, await screenCentre(program, "quick-2", "#noteInput")), "dropped");
    await waitFor(async () => (await pending(program, "quick-2")).files.length === 1, { what: "the dropped file" });
    assert.deepEqual(await pending(program, "quick-2"), { pictures: 0, files: ["첨부 · a.txt"] });
  });

  test("the attach button's chooser gives the focus back, chosen or cancelled", async () => {
    // The location entry's completion pop-up may take an Open key typed while it shows: Open
    // is pressed until the chooser has gone.
    const open = () =>
      waitFor(
        () => {
          if (!chooserWindow()) return true;
          press("alt+o");
          return false;
        },
        { interval: 1500, what: "the chooser to open the file" },
      );
    for (const [content, choose, attached] of [
      [
        "chosen file",
        () => {
          press("ctrl+l"); // the chooser's location entry
          typeText(files.text);
          return open();
        },
        1,
      ],
      ["no file", () => press("Escape"), 0],
    ]) {
      await showMain(program);
      typeText(content);
      await clickOn(program, "main", "#quickFileButton");
      const chooser = await waitFor(chooserWindow, { what: "the file chooser" });
      await waitFor(() => activeWindow() === chooser, { what: "the chooser to take the focus" });
      await choose();
      await waitFor(() => !chooserWindow(), { what: "the chooser to close" });
      await waitFor(() => program.eval("main", "return document.hasFocus();"), { what: "main to have the focus back" });
      const note = await saveInMain(program, content);
      assert.equal(note.imageIds.length, attached, content);
    }
  });
});

describe("post-it windows", () => {
  let program;
  let picture;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
    picture = path.join(program.profile.root, "red.png");
    execFileSync("convert", ["-size", "40x30", "xc:red", picture]);
    press("ctrl+super+alt+0");
    await waitVisible(program, "unclassified");
    await program.pageReady("unclassified");
    await waitFor(() => program.eval("unclassified", 'return document.body.dataset.started === "1" && document.hasFocus();'), {
      what: "unclassified to start and have the focus",
    });
  });
  after(() => program?.kill());

  const notesOf = (label) =>
    program.eval(label, 'return JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]");');

  test("a screenshot pasted outside a text field becomes a note", async () => {
    const clipboard = await copyToClipboard("image/png", picture);
    try {
      press("ctrl+v");
      const note = await waitFor(async () => (await notesOf("unclassified")).find((n) => n.content === "사진 메모"), {
        what: "the pasted picture's note",
      });
      assert.equal(note.category, "미분류");
      assert.equal(note.imageIds.length, 1);
    } finally {
      clipboard.release();
    }
  });

  test("files dragged onto the list become one note", async () => {
    const text = path.join(program.profile.root, "b.txt");
    fs.writeFileSync(text, "dropped");
    const uris = [picture, text].map((file) => pathToFileURL(file).href);
    assert.equal(await dragFiles(uris, await screenCentre(program, "unclassified", "#notesList")), "dropped");
    const note = await waitFor(async () => (await notesOf("unclassified")).find((n) => n.content === "첨부 · b.txt"), {
      what: "the dropped files' note",
    });
    assert.equal(note.imageIds.length, 2);
  });
});

/** Where the first pending item, the attach button and the text box of `label` are. */
const stripLayout = (program, label) =>
  program.eval(
    label,
    `const box = (element) => { const r = element.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
     return { window: { width: innerWidth, height: innerHeight },
              item: box(document.querySelector("#quickImagePreview .quick-image-item")),
              button: box(document.getElementById("quickFileButton")),
              text: box(document.getElementById("noteInput")) };`,
  );

/** The item is inside the window, below the text and clear of the attach button. */
function fits({ window, item, button, text }) {
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  return item.top >= text.bottom && item.bottom <= window.height && item.right <= window.width && !overlaps(item, button);
}

describe("the pending strip", () => {
  let program;
  let picture;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
    picture = path.join(program.profile.root, "red.png");
    execFileSync("convert", ["-size", "40x30", "xc:red", picture]);
  });
  after(() => program?.kill());

  for (const [label, shortcut] of [
    ["banner-1", "ctrl+alt+b"],
    ["main", "ctrl+alt+n"],
  ]) {
    test(`fits inside ${label} and clears its attach button`, async () => {
      // Shown once to build the window, then again with its focus walk watched: a key pressed
      // before the walk has ended lands on the field it passes through, not in the text box.
      press(shortcut);
      await waitVisible(program, label);
      await program.pageReady(label);
      await program.hide(label);
      await waitVisible(program, label, false);
      await watchQuickFocus(program, label);
      press(shortcut);
      await quickInputFocused(program, { label });
      const clipboard = await copyToClipboard("image/png", picture);
      try {
        press("ctrl+v");
        await waitFor(async () => (await pending(program, label)).pictures === 1, { what: "the pasted picture" });
      } finally {
        clipboard.release();
      }
      // A banner centres its text again in the next frame.
      let layout;
      await waitFor(async () => fits((layout = await stripLayout(program, label))), { what: "the strip to fit" }).catch(() => {});
      assert.ok(fits(layout), JSON.stringify(layout));
    });
  }
});

/** The attach button's chooser on screen: the dialog with its title (the button's tooltip has it too). */
function chooserWindow() {
  let found = [];
  try {
    found = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "사진 또는 파일 첨부"], { encoding: "utf8" }).split("\n");
  } catch {
    return undefined; // xdotool exits 1 when nothing matches
  }
  return found.filter(Boolean).find((xid) => xprop(xid, "_NET_WM_WINDOW_TYPE").includes("_NET_WM_WINDOW_TYPE_DIALOG"));
}

function activeWindow() {
  try {
    return execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim();
  } catch {
    return undefined;
  }
}
