// The script service end to end: a profile with a stored web-app URL and token sends a typed
// note through the real native commands and TLS to the user's web app (its stand-in, behind
// the service's redirect), and edits made there by another device come back: in the viewer's
// own refresh when it opens, and in main's refresh on a sync request.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";
import { quickInputFocused, quickStatus, saveQuickNote, storedNotes, typeText, watchQuickFocus } from "./lib/quick_note.mjs";
import { clickOn, press, waitVisible } from "./lib/desktop.mjs";
import { startScriptService, useScriptService } from "./lib/script_service.mjs";

const TYPED = "Call the printer repair shop";
const EDITED = "수리점에 다시 전화하기";
const EDITED_AGAIN = "수리점 전화 완료";

/** The texts of the rows a list window shows. */
const rowTexts = (program, label) =>
  program.eval(label, 'return [...document.querySelectorAll("#notesList > .viewer-note > p")].map((p) => p.textContent);');

const storedQueue = (program) =>
  program.eval("main", 'return JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]");');

/** The viewer shown and started (Ctrl+Alt+M). */
async function openViewer(program) {
  press("ctrl+alt+m");
  await waitVisible(program, "viewer");
  await program.started("viewer");
}

const viewerStatus = (program) => program.eval("viewer", 'return document.getElementById("viewerStatus").textContent;');

/** The requests the program posted to the service, as their bodies. */
const posted = async (service) =>
  (await service.requests()).filter((request) => request.listener === "web" && request.method === "POST").map((request) => JSON.parse(request.body));

describe("a profile kept in the user's script service", () => {
  let service;
  let profile;
  let program;

  const start = async () => {
    program = await startMain({ profile, args: [service.transportFlag] });
  };

  before(async () => {
    service = await startScriptService();
    profile = makeProfile();
    await start();
    // The settings the user entered, kept in the profile for the next start.
    await useScriptService(program, service);
    await program.exit(0);
    await start();
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  test("a typed note is queued, sent on the window's hide and takes the service's id", async () => {
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    typeText(TYPED);
    press("ctrl+Return");
    const remote = await waitFor(async () => (await service.state()).notes.find((note) => note.content === TYPED), {
      what: "the note in the script service",
    });
    const notes = await waitFor(async () => {
      const stored = await storedNotes(program);
      return stored.some((note) => note.id === remote.id) && stored;
    }, { what: "the store to carry the service's id" });
    assert.deepEqual(
      notes.map((note) => [note.id, note.content, note.revision]),
      [[remote.id, TYPED, remote.revision]],
    );
    assert.deepEqual(await storedQueue(program), []);
    const requests = await service.requests();
    const posts = requests.filter((request) => request.listener === "web" && request.method === "POST");
    assert.ok(posts.length > 0, "the program posted to the web app");
    const save = posts.map((request) => JSON.parse(request.body)).find((body) => body.action === "save");
    assert.deepEqual([save.token, save.content, save.category], [service.token, TYPED, "미분류"]);
    // The reply came from the redirect's second host, as from the real service.
    assert.ok(requests.some((request) => request.listener === "echo" && request.method === "GET"));
  });

  test("an edit made on another device shows in the viewer when it opens", async () => {
    const [remote] = (await service.state()).notes;
    assert.equal((await service.act({ ...remote, action: "save", content: EDITED })).success, true);
    press("ctrl+alt+m");
    await waitFor(async () => (await program.window("viewer"))?.visible, { what: "the viewer to show" });
    await program.pageReady("viewer");
    // Its own fetch ends with the count alone in the status line.
    await waitFor(() => program.eval("viewer", 'return document.getElementById("viewerStatus").textContent === "1개의 메모";'), {
      what: "the viewer's refresh to end",
    });
    assert.deepEqual(await rowTexts(program, "viewer"), [EDITED]);
    const [stored] = await storedNotes(program);
    assert.deepEqual([stored.id, stored.content, stored.revision], [remote.id, EDITED, remote.revision + 1]);
  });

  test("a second edit reaches main's store on a sync request, and the open viewer redraws", async () => {
    const [remote] = (await service.state()).notes;
    assert.equal((await service.act({ ...remote, action: "save", content: EDITED_AGAIN })).success, true);
    await program.post("main", { kind: "emit", event: "sync-request", payload: null });
    await waitFor(async () => (await storedNotes(program))[0]?.content === EDITED_AGAIN, { what: "the edit in the store" });
    await waitFor(async () => JSON.stringify(await rowTexts(program, "viewer")) === JSON.stringify([EDITED_AGAIN]), {
      what: "the viewer to redraw",
    });
  });
});

describe("a note saved before the script service is set up", () => {
  const WRITTEN = "설정하기 전에 쓴 메모";
  let service;
  let program;

  before(async () => {
    service = await startScriptService();
    program = await startMain({ args: [service.transportFlag] });
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  test("queues nothing, and reaches the service once it is set up, under the service's id", async () => {
    await saveQuickNote(program, WRITTEN);
    assert.deepEqual(await storedQueue(program), []);
    await useScriptService(program, service);
    await program.post("main", { kind: "emit", event: "sync-request", payload: null });
    const remote = await waitFor(async () => (await service.state()).notes.find((note) => note.content === WRITTEN), {
      what: "the note in the script service",
    });
    const notes = await waitFor(async () => {
      const stored = await storedNotes(program);
      return stored.some((note) => note.id === remote.id) && stored;
    }, { what: "the store to carry the service's id" });
    assert.deepEqual(notes.map((note) => [note.id, note.content]), [[remote.id, WRITTEN]]);
    assert.equal((await service.state()).notes.length, 1);
    assert.deepEqual(await storedQueue(program), []);
  });
});

describe("a host that answers with a certificate the program does not trust", () => {
  let service;
  let program;

  before(async () => {
    service = await startScriptService({ trusted: false });
    program = await startMain({ args: [service.transportFlag] });
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  test("gets nothing: the entry stays queued and the failure is shown", async () => {
    const note = { id: "local-e2e", content: "secret plans", category: "미분류", tags: "", pinned: false,
      archived: false, updatedAt: new Date().toISOString(), revision: 1, sortOrder: 0 };
    await useScriptService(program, service, { notes: [note], queue: [{ operationId: "e2e-op", kind: "create", note }] });
    await program.post("main", { kind: "emit", event: "sync-request", payload: null });
    const failure = await waitFor(
      () => program.eval("main", 'return localStorage.getItem("plumquill-sync-last-error-v1");'),
      { what: "the drain's failure" },
    );
    assert.equal(failure, `Google 연결 실패: error sending request for url (${service.url})`);
    assert.equal(await program.eval("main", 'return document.getElementById("statusText").textContent;'), "로컬 저장됨 · 동기화 재시도 예정");
    assert.deepEqual((await storedQueue(program)).map((entry) => entry.operationId), ["e2e-op"]);
    assert.deepEqual((await service.requests()).filter((request) => request.method === "POST"), []);
  });

  test("the quick window, shown, goes on saying that and why while the note waits", async () => {
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program);
    assert.equal(await quickStatus(program), `동기화 실패 · Google 연결 실패: error sending request for url (${service.url})`);
  });
});

describe("a service whose list answers lack their list", () => {
  let service;
  let program;

  before(async () => {
    service = await startScriptService();
    program = await startMain({ args: [service.transportFlag] });
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  test("change nothing: main keeps its notes, and the viewer says the list could not be read", async () => {
    const notes = [];
    for (const content of ["first kept note", "second kept note"]) {
      notes.push({ ...(await service.act({ action: "save", category: "미분류", content })).data, imageIds: [] });
    }
    await service.replies([{ action: "list", json: { success: true }, times: 100 }]);
    await useScriptService(program, service, { notes, queue: [] });
    await program.eval("main", 'window.__warned = []; const warn = console.warn; console.warn = (...args) => { window.__warned.push(String(args[0])); warn(...args); }; return true;');

    await program.post("main", { kind: "emit", event: "sync-request", payload: null });
    await waitFor(() => program.eval("main", 'return window.__warned.includes("PlumQuill remote refresh failed");'), {
      what: "main's refresh to fail",
    });
    assert.deepEqual((await storedNotes(program)).map((note) => note.id), notes.map((note) => note.id));

    await openViewer(program);
    await waitFor(async () => (await viewerStatus(program)) === "메모 목록을 불러오지 못했습니다.", { what: "the viewer's failure" });
    assert.deepEqual(await rowTexts(program, "viewer"), ["second kept note", "first kept note"]);
    assert.deepEqual((await storedNotes(program)).map((note) => note.id), notes.map((note) => note.id));
  });
});

describe("a note purged while its create is on its way", () => {
  let service;
  let program;

  before(async () => {
    service = await startScriptService();
    program = await startMain({ args: [service.transportFlag] });
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  test("leaves the service too once the create is answered", async () => {
    const note = { id: "local-e2e-purged", content: "purged on its way", category: "미분류", tags: "", pinned: false,
      archived: true, updatedAt: new Date().toISOString(), revision: 2, sortOrder: 0, imageIds: [], imageRefs: [] };
    await service.replies([{ action: "save", hold: "create" }]);
    await useScriptService(program, service, { notes: [note], queue: [
      { operationId: "e2e-create", kind: "create", note: { ...note, archived: false, revision: 1 } },
      { operationId: "e2e-delete", kind: "delete", noteId: note.id },
    ] });
    await program.post("main", { kind: "emit", event: "sync-request", payload: null });
    await waitFor(async () => (await posted(service)).some((body) => body.action === "save"), { what: "the create on its way" });

    await openViewer(program);
    await clickOn(program, "viewer", "#trashViewButton");
    await waitFor(() => program.eval("viewer", 'return document.querySelectorAll(".desktop-trash-purge").length === 1;'), {
      what: "the trash to list the note",
    });
    await clickOn(program, "viewer", ".desktop-trash-purge");
    await clickOn(program, "viewer", "#desktopTrashConfirmDelete");
    await waitFor(async () => (await storedNotes(program)).length === 0, { what: "the purge here" });

    await service.release("create");
    await waitFor(async () => (await posted(service)).some((body) => body.action === "purgeMany"), { what: "the purge at the service" });
    await waitFor(async () => (await service.state()).notes.length === 0, { what: "the service's copy to go" });
    assert.deepEqual(await storedQueue(program), []);
  });
});

describe("a kill while a create is on its way, after the service stored the note", () => {
  let service;
  let profile;
  let program;

  before(async () => {
    service = await startScriptService();
    profile = makeProfile();
    program = await startMain({ profile, args: [service.transportFlag] });
    // The settings the user entered, kept in the profile for the next start.
    await useScriptService(program, service);
    await program.exit(0);
    program = await startMain({ profile, args: [service.transportFlag] });
  });
  after(async () => {
    await program?.kill();
    service?.stop();
  });

  test("the restart takes the service's copy instead of making a second", async () => {
    const note = { id: "local-e2e-killed", content: "written before the kill", category: "미분류", tags: "", pinned: false,
      archived: false, updatedAt: new Date().toISOString(), revision: 1, sortOrder: 0, imageIds: [], imageRefs: [] };
    await service.replies([{ action: "save", holdAnswer: "answer" }]);
    await useScriptService(program, service, { notes: [note], queue: [{ operationId: "e2e-create", kind: "create", noteId: note.id }] });
    await program.post("main", { kind: "emit", event: "sync-request", payload: null });
    await waitFor(async () => (await service.state()).notes.some((kept) => kept.content === note.content), { what: "the note at the service" });
    await program.kill();
    await service.release("answer");

    program = await startMain({ profile, args: [service.transportFlag] });
    await waitFor(async () => {
      await program.post("main", { kind: "emit", event: "sync-request", payload: null });
      return (await storedQueue(program)).length === 0;
    }, { what: "the queue to run empty", interval: 2_000 });
    const remote = (await service.state()).notes.filter((kept) => kept.content === note.content);
    const here = (await storedNotes(program)).filter((kept) => kept.content === note.content);
    assert.equal(remote.length, 1, "the service holds the note once");
    assert.deepEqual(here.map((kept) => kept.id), [remote[0].id]);
  });
});
