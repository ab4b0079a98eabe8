// Whatever a backup holds, every window starts from it: entries that are no categories or
// notes cost those entries only, a field of the wrong type takes its default, and no colour
// or other stored text makes a window reach anything but the page's own files.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { plantBackup, saveQuickNote, storedNote, storedNotes } from "./lib/quick_note.mjs";

/** A web server on this computer that records every request it gets. */
async function recordingServer() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { "Content-Type": "image/png", "Access-Control-Allow-Origin": "*" });
    response.end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { requests, origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

function plantHostileBackup(profile, origin) {
  const backup = {
    schemaVersion: 1,
    savedAt: "2026-12-16T08:00:00.000Z",
    notes: [
      null,
      7,
      { id: 5, content: "번호가 숫자인 메모", category: ["둘째"] },
      storedNote("local-second", "둘째 분류 메모", { category: "둘째" }),
      storedNote("local-text-flag", "보관 표시가 글자인 메모", { archived: "true" }),
      storedNote("local-odd", 42, { imageIds: [null], attachmentMeta: { x: null }, imageLayouts: { x: null }, textStyle: { color: `url(${origin}/text)` } }),
    ],
    categories: [null, { slot: 2, name: "둘째", color: `url(${origin}/colour)` }, "셋째"],
  };
  plantBackup(profile, backup);
}

const rowTexts = (program, label) =>
  program.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');

const panelLooks = (program, category) =>
  program.eval(
    "board",
    `const panel = document.querySelector('#boardArea .board-panel[data-category=${JSON.stringify(category)}]');
     return panel && [[...panel.querySelectorAll(".board-note > p")].map((p) => p.textContent), panel.style.getPropertyValue("--board-paper")];`,
  );

describe("a backup with entries that are no categories or notes, restored into an empty profile", () => {
  let program;
  let server;
  before(async () => {
    server = await recordingServer();
    const profile = makeProfile();
    plantHostileBackup(profile, server.origin);
    program = await startMain({ profile });
  });
  after(async () => {
    await program?.kill();
    server?.close();
  });

  test("every window starts and shows the notes, in their categories and colours", async () => {
    for (const label of ["viewer", "board", "category-2", "unclassified"]) {
      await program.open(label);
      await program.started(label);
    }
    await waitFor(async () => (await rowTexts(program, "category-2")).includes("둘째 분류 메모"), { what: "category 2's note" });
    await waitFor(async () => (await rowTexts(program, "viewer")).includes("보관 표시가 글자인 메모"), {
      what: "the note whose archived flag is a text, in the list",
    });
    await waitFor(async () => JSON.stringify(await panelLooks(program, "둘째")) === JSON.stringify([["둘째 분류 메모"], "#d8f3c8"]), {
      what: "the board's panel of category 2 with its default paper",
    });
    await saveQuickNote(program, "복원 뒤 메모");
    assert.ok((await storedNotes(program)).some((entry) => entry.content === "복원 뒤 메모"));
    assert.deepEqual(server.requests, []);
  });

  test("a window's page loads nothing from elsewhere, whatever a style or a picture names", async () => {
    const blocked = await program.eval(
      "board",
      `const violations = [];
       document.addEventListener("securitypolicyviolation", (event) => violations.push(event.violatedDirective));
       const box = document.createElement("div");
       box.style.background = "url(${server.origin}/style)";
       Object.assign(box.style, { position: "fixed", left: "0", top: "0", width: "10px", height: "10px", zIndex: "99" });
       document.body.append(box);
       const picture = document.createElement("img");
       picture.src = "${server.origin}/picture";
       document.body.append(picture);
       const fetched = await fetch("${server.origin}/fetch").then(() => "fetched", () => "refused");
       const own = await fetch("/index.html").then((response) => response.ok, () => false);
       const shown = await new Promise((resolve) => {
         const local = document.createElement("img");
         local.onload = () => resolve(true);
         local.onerror = () => resolve(false);
         local.src = URL.createObjectURL(new Blob([Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII="), (c) => c.charCodeAt(0))], { type: "image/png" }));
       });
       for (let turn = 0; turn < 100 && violations.length < 3; turn++) await new Promise((resolve) => setTimeout(resolve, 50));
       return { fetched, own, shown, violations: [...new Set(violations)].sort() };`,
    );
    assert.deepEqual(blocked, { fetched: "refused", own: true, shown: true, violations: ["connect-src", "img-src"] });
    assert.deepEqual(server.requests, []);
  });
});
