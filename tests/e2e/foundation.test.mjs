// The foundation, seen from outside: start-up, the embedded page, the bridge, events,
// shared storage and web process, and the limits on what a window may load or hear.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync, spawnSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

import {
  IDENTIFIER,
  PROGRAM,
  descendants,
  makeProfile,
  mappedWindows,
  openedUrls,
  profileEnv,
  startProgram,
  waitFor,
  xprop,
} from "./lib/program.mjs";
import { deliveries, pointer, recordDeliveries } from "./lib/desktop.mjs";
import { backupFiles, recoveryDir } from "./lib/quick_note.mjs";

const webProcesses = (program) => descendants(program.pid).filter((p) => p.name.startsWith("WebKitWebProces"));

// The payloads of `event` that the page of `label` received since recordDeliveries.
const received = async (program, label, event) => (await deliveries(program, label, event)).map(([, payload]) => payload);

async function openShown(program, label) {
  await program.open(label);
  await program.pageReady(label);
  // Every page but main's shows its window once it has loaded.
  await waitFor(async () => (await program.window(label))?.visible, { what: `${label} to show itself` });
}

describe("start-up", () => {
  let program;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
  });
  after(() => program.kill());

  test("main is hidden, and beside it only the spare quick-2, built hidden once main has loaded", async () => {
    await waitFor(() => program.window("quick-2"), { what: "the spare quick-2" });
    // Its page has asked to be shown, as every page does once loaded.
    await program.started("quick-2");
    const windows = await program.windows();
    assert.deepEqual(
      windows.map((w) => [w.label, w.visible]),
      [["main", false], ["quick-2", false]],
    );
    assert.deepEqual(mappedWindows(program.pid), []);
    for (const { xid } of windows) {
      const state = execFileSync("xwininfo", ["-id", String(xid)], { encoding: "utf8" });
      assert.match(state, /Map State: IsUnMapped/);
    }
  });

  test("windows are frameless, always on top, kept off the task bar, at their configured size", async () => {
    await openShown(program, "banner-1");
    const { xid } = await program.window("banner-1");
    const props = xprop(xid, "_NET_WM_STATE", "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS", "_NET_WM_NAME");
    for (const state of ["_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"])
      assert.match(props, new RegExp(state));
    assert.match(props, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0, 0x0, 0x0/); // no decorations
    assert.match(props, /program specified minimum size: 200 by 70/);
    assert.match(props, /_NET_WM_NAME\(UTF8_STRING\) = "수업 배너 1"/);
    assert.deepEqual(await program.post("banner-1", { kind: "shell", op: "outerSize", args: {} }), {
      ok: { width: 420, height: 120 },
    });
  });

  test("the data folder is private to the user", () => {
    const folder = path.join(program.profile.data, IDENTIFIER);
    assert.equal(fs.statSync(folder).mode & 0o777, 0o700);
  });

  test("the page is the embedded one, served with the content type of its extension", async () => {
    const served = await program.eval(
      "main",
      `const get = async (key) => { const r = await fetch(key); return { key, status: r.status, type: r.headers.get("content-type"), text: await r.text() }; };
       const index = await get("/index.html");
       const script = document.querySelector('script[type="module"]').getAttribute("src");
       const style = document.querySelector('link[rel="stylesheet"]').getAttribute("href");
       return { origin: location.origin, href: location.href, label: new URLSearchParams(location.search).get("window"),
                index, script: await get(script), style: await get(style),
                missing: await get("/assets/missing.js"), noIndex: await get("/index.htm") };`,
    );
    assert.equal(served.origin, "plumquill://localhost");
    assert.equal(served.href, "plumquill://localhost/index.html?window=main");
    assert.equal(served.label, "main");
    assert.equal(served.index.status, 200);
    assert.equal(served.index.type, "text/html");
    assert.match(served.index.text, /^<!doctype html>/i);
    assert.match(served.script.key, /^\/assets\/[^/]+\.js$/);
    assert.deepEqual([served.script.status, served.script.type], [200, "text/javascript"]);
    assert.ok(served.script.text.length > 1000);
    assert.deepEqual([served.style.status, served.style.type], [200, "text/css"]);
    assert.equal(served.missing.status, 404);
    assert.equal(served.noIndex.status, 404);
  });

  test("the product program carries no test control", () => {
    const binary = fs.readFileSync(PROGRAM);
    assert.equal(binary.indexOf("--test-control="), -1);
  });

  test("hidden main runs its timers at full rate", async () => {
    const ticks = await program.eval(
      "main",
      `let n = 0; const t = setInterval(() => n++, 100);
       await new Promise((r) => setTimeout(r, 3000)); clearInterval(t); return n;`,
    );
    // Throttled hidden pages tick about once a second here; full rate is about 30.
    assert.ok(ticks >= 15, `only ${ticks} ticks of a 100 ms interval in 3 s`);
  });
});

describe("profile migration at start", () => {
  // Without the variables the data folder is the home folder's, as the web view's own.
  const cases = [
    { name: "neither LOCALAPPDATA nor XDG_DATA_HOME set: nothing is said", env: { LOCALAPPDATA: undefined, XDG_DATA_HOME: undefined } },
    { name: "a local data folder without an older profile: nothing is said", env: { LOCALAPPDATA: "data" } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const profile = makeProfile();
      const env = { ...c.env };
      if (env.LOCALAPPDATA === "data") env.LOCALAPPDATA = profile.data;
      const program = await startProgram({ profile, env });
      try {
        await program.pageReady("main");
        assert.doesNotMatch(program.errors, /legacy profile migration failed/);
        assert.deepEqual(await program.post("main", { kind: "invoke", name: "is_packaged_app", args: {} }), { ok: false });
      } finally {
        await program.kill();
      }
    });
  }
});

describe("fatal start-up errors", () => {
  // Each ends the process with 101 and one line on standard error.
  const start = (env) => {
    const profile = makeProfile();
    return spawnSync(PROGRAM, [], {
      env: { ...profileEnv(profile), ...env },
      encoding: "utf8",
      timeout: 60000,
    });
  };
  const lastLine = (text) => text.trim().split("\n").at(-1);

  test("no X display", () => {
    const run = start({ DISPLAY: ":4999" });
    assert.equal(run.status, 101);
    assert.equal(lastLine(run.stderr), "plumquill shell failed to start the application: cannot open the X display");
  });

  test("no place for the page's storage", () => {
    const run = start({ XDG_DATA_HOME: "/dev/null/data" });
    assert.equal(run.status, 101);
    // The single-instance guard, which keys on that folder, is the first to need it.
    assert.match(lastLine(run.stderr), /^plumquill single-instance guard failed: cannot create the folder \/dev\/null\/data\/com\.tarnwickworks\.plumquill-desktop: /);
  });
});

describe("page bridge", () => {
  let program;
  before(async () => {
    program = await startProgram();
    await program.pageReady("main");
  });
  after(() => program.kill());

  test("an invoke reaches the dispatcher and gets its result or its exact error text", async () => {
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "is_packaged_app", args: {} }), { ok: false });
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "nope", args: {} }), {
      error: "Command nope not found",
    });
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "Hide_window", args: {} }), {
      error: "Command Hide_window not found",
    });
    // A task command answers from a worker thread.
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "get_google_notes", args: {} }), {
      error: "invalid args `url` for command `get_google_notes`: command get_google_notes missing required key url",
    });
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "set_packaged_autostart_enabled", args: {} }), {
      error:
        "invalid args `enabled` for command `set_packaged_autostart_enabled`: " +
        "command set_packaged_autostart_enabled missing required key enabled",
    });
  });

  test("a large message read off the event loop is still acted on before the calls sent after it", async () => {
    // A whole note store goes to the message reader and the storage thread; a small
    // backup sent right behind it, without waiting, must still be the newer one.
    const order = await program.eval(
      "main",
      `const send = (payload) => window.webkit.messageHandlers.plumquill.postMessage(
         JSON.stringify({ kind: "invoke", window: "main", name: "save_local_backup", args: { payload } }));
       const notes = Array.from({ length: 3000 }, (_, i) => ({ id: "n" + i, content: "메모 ".repeat(40) }));
       const large = send({ notes, savedAt: "large" });
       const small = send({ notes: [], savedAt: "small" });
       const loaded = window.webkit.messageHandlers.plumquill.postMessage(
         JSON.stringify({ kind: "invoke", window: "main", name: "load_local_backup", args: {} }));
       return { answers: await Promise.all([large, small]), newest: JSON.parse(await loaded).ok.savedAt };`,
    );
    assert.deepEqual(order, { answers: ['{"ok":null}', '{"ok":null}'], newest: "small" });
  });

  test("a note store of several megabytes goes there and back whole, characters of every width included", async () => {
    // Wide characters fall on every byte offset, so the store's pieces end inside some of them.
    const notes = Array.from({ length: 4000 }, (_, i) => ({ id: `n${i}`, content: `${"a".repeat(i % 4)}메모 😀 é ${"토반".repeat(200)}` }));
    const payload = { notes, savedAt: "big" };
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "save_local_backup", args: { payload } }), { ok: null });
    const answer = await program.postText("main", { kind: "invoke", name: "load_local_backup", args: {} });
    assert.ok(answer.length > 1_000_000);
    assert.deepEqual(JSON.parse(answer), { ok: payload });
  });

  test("a large store sent as text is written as the backup's own bytes: keys by bytes at every depth, the last of duplicates", async () => {
    // Raw text, so that it holds what JSON.stringify never writes: duplicate keys, "\/", "\u00e9".
    const note = (i) =>
      `{"z":${i},"id":"n${i}","content":"\\u00e9\\/ \\"q\\" \\n 😀 ${"메모".repeat(20)}","a":{"y":1,"x":[-0,{"b":2,"a":1}],"y":3},"😀":1,"ｚ":2}`;
    const store = `{"savedAt":"first","notes":[${Array.from({ length: 800 }, (_, i) => note(i)).join(",")}],"savedAt":"last"}`;
    const message = `{"kind":"invoke","window":"main","name":"save_local_backup","args":{"payload":${store}}}`;
    assert.ok(message.length > 100_000); // the way of large messages
    const before = new Set(backupFiles(program.profile));
    const reply = await program.eval("main", `return await window.webkit.messageHandlers.plumquill.postMessage(${JSON.stringify(message)});`);
    assert.equal(reply, '{"ok":null}');
    const [written] = backupFiles(program.profile).filter((name) => !before.has(name));
    const byBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));
    const canonical = (value) =>
      Array.isArray(value)
        ? `[${value.map(canonical).join(",")}]`
        : value && typeof value === "object"
          ? `{${Object.keys(value).sort(byBytes).map((key) => `${JSON.stringify(key)}:${canonical(value[key])}`).join(",")}}`
          : JSON.stringify(value);
    assert.equal(fs.readFileSync(path.join(recoveryDir(program.profile), written), "utf8"), canonical(JSON.parse(store)));
  });

  test("only the bridge of the page's top frame holds the way to the native side", async () => {
    // The page extension gives the function to top frames only, and the bridge takes it
    // out of the page's reach before the page's own script runs.
    const reach = await program.eval(
      "main",
      `const frame = document.createElement("iframe");
       document.body.append(frame);
       await new Promise((resolve) => setTimeout(resolve, 100));
       const found = { top: typeof window.__plumquillSend, frame: typeof frame.contentWindow.__plumquillSend };
       frame.remove();
       return found;`,
    );
    assert.deepEqual(reach, { top: "undefined", frame: "undefined" });
  });

  test("answers reach the page as the exact JSON text the native side wrote", async () => {
    const invoke = (name, args) => program.postText("main", { kind: "invoke", name, args });
    // A record the native side builds keeps its field order; a held value keeps its
    // members sorted, `__proto__` included; call after call the same text.
    assert.equal(await invoke("save_local_attachment", { id: "e2e-order", mimeType: "image/png", dataBase64: "iVBORw0KGgo=" }), '{"ok":null}');
    // JSON.parse makes `__proto__` an own member, which JSON.stringify then writes out.
    const backup = JSON.parse('{"notes":[],"zeta":1,"__proto__":{"polluted":true},"alpha":{"__proto__":{"polluted":true},"b":2,"a":1}}');
    assert.equal(await invoke("save_local_backup", { payload: backup }), '{"ok":null}');
    for (let call = 0; call < 8; call++) {
      assert.equal(
        await invoke("load_local_attachment", { id: "e2e-order" }),
        '{"ok":{"mimeType":"image/png","dataBase64":"iVBORw0KGgo="}}',
      );
      assert.equal(
        await invoke("load_local_backup", {}),
        '{"ok":{"__proto__":{"polluted":true},"alpha":{"__proto__":{"polluted":true},"a":1,"b":2},"notes":[],"zeta":1}}',
      );
    }
    // An error text arrives whole, past a NUL.
    assert.equal(await invoke("a\u0000b", {}), '{"error":"Command a\\u0000b not found"}');
  });

  test("a lone surrogate in any text of a message arrives as U+FFFD, and the call goes on", async () => {
    const cut = "😀".slice(0, 1); // a high surrogate alone, as a cut emoji leaves it
    const note = { id: "n1", content: `${cut} and ${"😀".slice(1)} and 😀` };
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "save_local_backup", args: { payload: { notes: [note] } } }), { ok: null });
    assert.deepEqual((await program.post("main", { kind: "invoke", name: "load_local_backup", args: {} })).ok.notes, [
      { id: "n1", content: "\ufffd and \ufffd and 😀" },
    ]);
    assert.deepEqual(await program.post("main", { kind: "invoke", name: `x${cut}`, args: {} }), { error: "Command x\ufffd not found" });
    await recordDeliveries(program, "main");
    assert.deepEqual(await program.post("main", { kind: "emit", event: "e2e-cut", payload: { text: cut } }), { ok: null });
    assert.deepEqual(await waitFor(async () => (await received(program, "main", "e2e-cut")).at(0), { what: "e2e-cut" }), { text: "\ufffd" });
  });

  test("shell operations answer in physical pixels and the app version", async () => {
    assert.deepEqual(await program.post("main", { kind: "shell", op: "appVersion", args: {} }), { ok: "0.1.14" });
    const monitor = await program.post("main", { kind: "shell", op: "currentMonitor", args: {} });
    assert.deepEqual(
      { ...monitor.ok, name: undefined },
      { name: undefined, position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
    );
    assert.deepEqual(await program.post("main", { kind: "shell", op: "outerSize", args: {} }), {
      ok: { width: 360, height: 360 },
    });
    assert.match((await program.post("main", { kind: "shell", op: "teleport", args: {} })).error, /teleport/);
  });

  test("moves and resizes reach the window's own page as window events", async () => {
    await openShown(program, "quick-2");
    await recordDeliveries(program, "quick-2");
    await recordDeliveries(program, "main");
    assert.deepEqual(await program.post("quick-2", { kind: "shell", op: "setSize", args: { width: 500, height: 400 } }), { ok: null });
    assert.deepEqual(await program.post("quick-2", { kind: "shell", op: "setPosition", args: { x: 140, y: 120 } }), { ok: null });
    await waitFor(async () => (await received(program, "quick-2", "plumquill://window-moved")).some((p) => p.x === 140 && p.y === 120), {
      what: "window-moved {140,120}",
    });
    await waitFor(async () => (await received(program, "quick-2", "plumquill://window-resized")).some((p) => p.width === 500 && p.height === 400), {
      what: "window-resized {500,400}",
    });
    assert.deepEqual(await program.post("quick-2", { kind: "shell", op: "outerPosition", args: {} }), { ok: { x: 140, y: 120 } });
    assert.deepEqual(await program.post("quick-2", { kind: "shell", op: "outerSize", args: {} }), { ok: { width: 500, height: 400 } });
    assert.deepEqual(await received(program, "main", "plumquill://window-moved"), []);
  });

  test("an emitted event reaches every window, the sender and hidden ones included", async () => {
    await openShown(program, "quick-3");
    for (const label of ["main", "quick-2", "quick-3"]) await recordDeliveries(program, label);
    assert.equal((await program.window("main")).visible, false);
    // Quotes and a closing script tag would break a payload pasted into script source.
    const payload = { text: '토반-릴 "quoted" \'single\' </script> \\ \u2028', n: [1, 2.5, null, true] };
    assert.deepEqual(await program.post("quick-3", { kind: "emit", event: "e2e-probe", payload }), { ok: null });
    for (const label of ["main", "quick-2", "quick-3"])
      assert.deepEqual(await waitFor(async () => (await received(program, label, "e2e-probe")).at(0), { what: `e2e-probe in ${label}` }), payload);
  });

  test("large events and a small one between them reach every window whole and in that order", async () => {
    const labels = ["main", "quick-2", "quick-3"];
    for (const label of labels) await recordDeliveries(program, label);
    // A note store's size, wide characters included: the web process makes such a payload
    // into one string that every page shares, and the next large one must replace it.
    const store = (mark) => ({
      notes: Array.from({ length: 2500 }, (_, i) => ({ id: `${mark}${i}`, content: `${"a".repeat(i % 4)}${"메모 😀 ".repeat(20)}` })),
    });
    const sent = [store("n"), { revision: 2 }, store("m")];
    const answers = await program.eval(
      "main",
      `const emit = (payload) => window.webkit.messageHandlers.plumquill.postMessage(
         JSON.stringify({ kind: "emit", window: "main", event: "e2e-order", payload }));
       return await Promise.all(${JSON.stringify(sent)}.map(emit));`,
    );
    assert.deepEqual(answers, ['{"ok":null}', '{"ok":null}', '{"ok":null}']);
    for (const label of labels) {
      const got = await waitFor(async () => {
        const payloads = await received(program, label, "e2e-order");
        return payloads.length === sent.length && payloads;
      }, { what: `every event in ${label}` });
      assert.deepEqual(got, sent);
    }
  });

  test("all windows run in one web process", async () => {
    await program.open("viewer");
    await program.pageReady("viewer");
    assert.ok((await program.windows()).length >= 4);
    assert.equal(webProcesses(program).length, 1);
  });

  test("a message from any frame but the embedded page's main frame is refused", async () => {
    // The page's policy lets no frame run a script of its own, so the main frame posts
    // through each frame's handler itself: a frame in the page, and a frame in that frame.
    const framed = await program.eval(
      "main",
      `const loaded = (parent) => new Promise((resolve) => {
         const frame = parent.document.createElement("iframe");
         frame.srcdoc = "<p>frame</p><script>parent.__e2eFrameScriptRan = true;<\\/script>";
         frame.addEventListener("load", () => resolve(frame.contentWindow), { once: true });
         parent.document.body.append(frame);
       });
       const ask = (frame) => {
         const handler = frame.webkit && frame.webkit.messageHandlers && frame.webkit.messageHandlers.plumquill;
         if (!handler) return { error: "no handler" };
         const message = JSON.stringify({ kind: "invoke", window: "main", name: "is_packaged_app", args: {} });
         const answer = handler.postMessage(message).then((text) => JSON.parse(text), (e) => ({ rejected: String(e) }));
         const late = new Promise((resolve) => setTimeout(() => resolve({ unanswered: true }), 10000));
         return Promise.race([answer, late]);
       };
       const child = await loaded(window);
       const grandchild = await loaded(child);
       const answers = [await ask(child), await ask(grandchild)];
       for (const frame of document.querySelectorAll("iframe")) frame.remove();
       return { answers, scriptRan: window.__e2eFrameScriptRan === true || child.__e2eFrameScriptRan === true };`,
    );
    assert.equal(framed.scriptRan, false);
    for (const answer of framed.answers) assert.deepEqual(answer, { error: "message refused" });
    // The main frame's bridge still works.
    assert.deepEqual(await program.post("main", { kind: "invoke", name: "is_packaged_app", args: {} }), { ok: false });
  });

  test("a remote page is never loaded into a window; links and window.open go to the system browser", async () => {
    const own = "plumquill://localhost/index.html?window=main";
    await program.eval(
      "main",
      `const a = document.createElement("a"); a.href = "https://example.invalid/clicked"; document.body.append(a); a.click(); a.remove();
       window.open("https://example.invalid/opened");
       window.__e2eStayed = true;
       return true;`,
    );
    await waitFor(() => openedUrls(program.profile).length >= 2, { what: "the system browser" });
    assert.deepEqual(openedUrls(program.profile).sort(), ["https://example.invalid/clicked", "https://example.invalid/opened"]);

    await program.eval("main", `location.href = "https://example.invalid/scripted"; return true;`);
    await program.eval("main", `location.href = "file:///etc/passwd"; return true;`);
    await sleep(1500);
    assert.deepEqual(await program.eval("main", "return [location.href, window.__e2eStayed === true]"), [own, true]);
    assert.equal(openedUrls(program.profile).length, 2);

    assert.deepEqual(await program.post("main", { kind: "shell", op: "openUrl", args: { url: "file:///etc/passwd" } }), {
      error: "opening this URL is not allowed: file:///etc/passwd",
    });
    assert.deepEqual(await program.post("main", { kind: "shell", op: "openUrl", args: { url: "mailto:memo@example.invalid" } }), { ok: null });
    await waitFor(() => openedUrls(program.profile).includes("mailto:memo@example.invalid"), { what: "the mail address" });
  });

  test("pages reload when the web process ends", async () => {
    await program.eval("main", "window.__e2eBefore = true; return true;");
    const [web] = webProcesses(program);
    process.kill(web.pid, "SIGKILL");
    await waitFor(async () => (await program.eval("main", 'return document.readyState === "complete" && window.__e2eBefore !== true')), {
      what: "main's page to load again",
    });
    await program.pageReady("quick-2");
    assert.equal(webProcesses(program).length, 1);
    // Its page asks to be shown again; the tray app's main stays hidden all the same.
    await program.started("main");
    assert.equal((await program.window("main")).visible, false);
  });
});

describe("shutdown", () => {
  test("the program ends with its exit code while a command task still waits", async () => {
    const program = await startProgram();
    try {
      await program.pageReady("main");
      const invoke = (name) => ({ kind: "invoke", name, args: {} });
      const begun = await program.post("main", invoke("cloud_begin_login"));
      assert.match(begun.ok?.url ?? "", /^http:\/\/127\.0\.0\.1:53682\/sign-in\?start=/, JSON.stringify(begun));
      // Waits for a browser that never comes; the answer is never read.
      await program.eval("main", `window.webkit.messageHandlers.plumquill.postMessage(${JSON.stringify(JSON.stringify({ window: "main", ...invoke("cloud_finish_login") }))}); return true;`);
      assert.deepEqual(await program.exit(0), { code: 0, signal: null });
    } finally {
      await program.kill();
    }
  });
});

describe("storage", () => {
  test("localStorage written in one window is read in another and survives a restart", async () => {
    const profile = makeProfile();
    const value = `note ${Date.now()} 토반-릴`;
    let program = await startProgram({ profile });
    try {
      await program.pageReady("main");
      await program.eval("main", `localStorage.setItem("plumquill-e2e-probe", ${JSON.stringify(value)}); return true;`);
      await openShown(program, "quick-2");
      assert.equal(await program.eval("quick-2", 'return localStorage.getItem("plumquill-e2e-probe")'), value);
      assert.deepEqual(await program.exit(0), { code: 0, signal: null });
    } finally {
      await program.kill();
    }
    program = await startProgram({ profile });
    try {
      await program.pageReady("main");
      assert.equal(await program.eval("main", 'return localStorage.getItem("plumquill-e2e-probe")'), value);
    } finally {
      await program.kill();
    }
  });
});

describe("scaled display", () => {
  test("sizes and positions are physical pixels: logical ones times the scale factor", async () => {
    const program = await startProgram({ env: { GDK_SCALE: "2" } });
    try {
      await program.pageReady("main");
      const op = (name, args = {}) => program.post("main", { kind: "shell", op: name, args });
      assert.deepEqual(await op("outerSize"), { ok: { width: 720, height: 720 } });
      const monitor = (await op("currentMonitor")).ok;
      assert.deepEqual([monitor.size, monitor.scaleFactor], [{ width: 1920, height: 1080 }, 2]);
      assert.deepEqual(await op("setSize", { width: 800, height: 600 }), { ok: null });
      assert.deepEqual(await op("setPosition", { x: 200, y: 100 }), { ok: null });
      await waitFor(async () => (await op("outerSize")).ok.width === 800, { what: "the new size" });
      assert.deepEqual(await op("outerSize"), { ok: { width: 800, height: 600 } });
      assert.deepEqual(await op("outerPosition"), { ok: { x: 200, y: 100 } });
    } finally {
      await program.kill();
    }
  });
});

describe("window drag", () => {
  test("startDragging lets the pressed mouse move the frameless window", async () => {
    const program = await startProgram();
    try {
      await program.pageReady("main");
      await openShown(program, "quick-2");
      await program.post("quick-2", { kind: "shell", op: "setPosition", args: { x: 300, y: 200 } });
      await waitFor(async () => (await program.post("quick-2", { kind: "shell", op: "outerPosition", args: {} })).ok.x === 300, {
        what: "the start position",
      });
      // The page starts the drag from its own mouse-down, as its title bar does.
      await program.eval(
        "quick-2",
        `addEventListener("mousedown", () => window.webkit.messageHandlers.plumquill
           .postMessage(JSON.stringify({ kind: "shell", window: "quick-2", op: "startDragging", args: {} }))
           .then((text) => (window.__e2eDrag = JSON.parse(text)), (error) => (window.__e2eDrag = { rejected: String(error) })), { capture: true, once: true });
         return true;`,
      );
      pointer("mousemove", "340", "240");
      await sleep(200); // the pointer is over the page before the button goes down
      pointer("mousedown", "1");
      // The drag starts where the button went down: move only once it has started.
      assert.deepEqual(await waitFor(() => program.eval("quick-2", "return window.__e2eDrag"), { what: "the drag" }), { ok: null });
      for (let step = 1; step <= 10; step++) {
        pointer("mousemove", String(340 + step * 15), String(240 + step * 10));
        await sleep(30);
      }
      pointer("mouseup", "1");
      const moved = await waitFor(
        async () => {
          const { ok } = await program.post("quick-2", { kind: "shell", op: "outerPosition", args: {} });
          return ok.x >= 400 && ok;
        },
        { what: "the window to follow the mouse" },
      );
      assert.deepEqual(moved, { x: 450, y: 300 });
    } finally {
      await program.kill();
    }
  });
});
