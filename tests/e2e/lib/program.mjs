// Starting the real program for a test, and talking to it through its test control
// socket (see src/shell/gtk/test_control.h).
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const PROGRAM = process.env.PLUMQUILL_PROGRAM;
export const E2E_PROGRAM = process.env.PLUMQUILL_E2E_PROGRAM;
export const IDENTIFIER = "com.tarnwickworks.plumquill-desktop";

/** Polls `probe` until it answers something truthy; generous, for a loaded machine. */
export async function waitFor(probe, { timeout = 30000, interval = 100, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(interval);
  }
}

const profiles = [];
process.on("exit", () => {
  for (const root of profiles) fs.rmSync(root, { recursive: true, force: true });
});

/**
 * A fresh profile: HOME, XDG folders and a private runtime folder in one temporary
 * folder, plus a stand-in "system browser" that records the URLs it is asked to open.
 * In `kept`, an empty folder, when given: it is left for the caller to look at and remove.
 */
export function makeProfile(kept = undefined) {
  const root = kept ?? fs.mkdtempSync(path.join(os.tmpdir(), "plumquill-profile-"));
  if (!kept) profiles.push(root); // removed when the test file ends
  const dirs = {
    root,
    home: path.join(root, "home"),
    data: path.join(root, "data"),
    config: path.join(root, "config"),
    cache: path.join(root, "cache"),
    state: path.join(root, "state"),
    runtime: path.join(root, "runtime"),
    opened: path.join(root, "opened-urls.txt"),
  };
  for (const dir of [dirs.home, dirs.data, dirs.config, dirs.cache, dirs.state]) fs.mkdirSync(dir, { recursive: true });
  fs.mkdirSync(dirs.runtime, { mode: 0o700 });
  const browser = path.join(root, "browser");
  fs.writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${dirs.opened}'\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(dirs.data, "applications"));
  fs.writeFileSync(
    path.join(dirs.data, "applications", "e2e-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=e2e browser\nExec=${browser} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n",
  );
  fs.writeFileSync(
    path.join(dirs.config, "mimeapps.list"),
    "[Default Applications]\n" +
      ["http", "https", "mailto"].map((s) => `x-scheme-handler/${s}=e2e-browser.desktop\n`).join(""),
  );
  return dirs;
}

export function openedUrls(profile) {
  return fs.existsSync(profile.opened) ? fs.readFileSync(profile.opened, "utf8").split("\n").filter(Boolean) : [];
}

/** The processes below `pid` (WebKit's web and network processes), with their names. */
export function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const name = stat.slice(stat.indexOf("(") + 1, close);
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(entry), name });
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = (p) => {
    for (const child of children.get(p) ?? []) {
      out.push(child);
      walk(child.pid);
    }
  };
  walk(pid);
  return out;
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export class Program {
  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.output = ""; // standard output and standard error, as they came
    this.errors = ""; // standard error alone
    this.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
    child.stdout.on("data", (d) => (this.output += d));
    child.stderr.on("data", (d) => {
      this.output += d;
      this.errors += d;
    });
    this.nextId = 0;
    this.pending = new Map();
  }

  get pid() {
    return this.child.pid;
  }

  async connect() {
    this.connection = await waitFor(
      () =>
        new Promise((resolve, reject) => {
          if (this.child.exitCode !== null) return reject(new Error(`program exited: ${this.output}`));
          const c = net.connect(this.socket);
          c.once("connect", () => resolve(c));
          c.once("error", () => resolve(null));
        }),
      { what: "the test control socket" },
    );
    let buffer = "";
    // Decoded as a stream: a character may straddle two reads.
    this.connection.setEncoding("utf8");
    this.connection.on("data", (data) => {
      buffer += data;
      for (let i; (i = buffer.indexOf("\n")) >= 0; ) {
        const answer = JSON.parse(buffer.slice(0, i));
        buffer = buffer.slice(i + 1);
        this.pending.get(answer.id)?.(answer);
        this.pending.delete(answer.id);
      }
    });
    this.connection.on("error", () => {});
  }

  request(message) {
    const id = ++this.nextId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, (answer) => ("error" in answer ? reject(new Error(answer.error)) : resolve(answer.ok)));
      this.connection.write(JSON.stringify({ ...message, id }) + "\n");
    });
  }

  /** Runs `script` (an async function body) in the page of window `label`. */
  eval(label, script) {
    return this.request({ op: "eval", window: label, script });
  }

  windows() {
    return this.request({ op: "windows" });
  }

  async window(label) {
    return (await this.windows()).find((w) => w.label === label);
  }

  /** The longest wait in ms between two turns of the event loop since the last call. */
  loopGap() {
    return this.request({ op: "loop_gap" });
  }

  /** Builds a window from its configuration, or shows it when it is there (the spare), as the walk would. */
  open(label) {
    return this.request({ op: "open", window: label });
  }

  show(label) {
    return this.request({ op: "show", window: label });
  }

  hide(label) {
    return this.request({ op: "hide", window: label });
  }

  /** Waits until the page of `label` has loaded and defined its bridge entry point. */
  pageReady(label) {
    return waitFor(
      () => this.eval(label, 'return document.readyState === "complete" && typeof window.__plumquill === "object"'),
      { what: `the page of ${label}` },
    );
  }

  /** Waits until the page of `label` has loaded and run its start-up actions. */
  async started(label) {
    await this.pageReady(label);
    await waitFor(() => this.eval(label, 'return document.body.dataset.started === "1";'), { what: `${label}'s start-up` });
  }

  /** The reply text of a call through the page bridge, made exactly as the page makes it. */
  postText(label, message) {
    return this.eval(
      label,
      `return await window.webkit.messageHandlers.plumquill.postMessage(${JSON.stringify(JSON.stringify({ window: label, ...message }))});`,
    );
  }

  /** A call through the page bridge; answers the reply, {ok} or {error}. */
  async post(label, message) {
    return JSON.parse(await this.postText(label, message));
  }

  /** Ends the program through the shell's exit and waits until WebKit's processes are gone too. */
  async exit(code = 0) {
    const helpers = descendants(this.pid).map((p) => p.pid);
    await this.request({ op: "exit", code }).catch(() => {});
    const status = await this.exited;
    this.connection?.destroy();
    await waitFor(() => helpers.every((pid) => !alive(pid)), { what: "WebKit's processes to end" });
    return status;
  }

  /** The program and WebKit's processes below it, to end together with `crash`. */
  processTree() {
    return [this.pid, ...descendants(this.pid).map((p) => p.pid)];
  }

  /** Kills every process of `tree` (`processTree`) at once, as a power cut ends them: none
   *  gets to write what it still holds, local storage included. */
  async crash(tree = this.processTree()) {
    for (const pid of tree) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone already
      }
    }
    await this.exited;
    this.connection?.destroy();
  }

  async kill() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const helpers = descendants(this.pid).map((p) => p.pid);
      this.child.kill("SIGKILL");
      await this.exited;
      for (const pid of helpers) if (alive(pid)) process.kill(pid, "SIGKILL");
    }
    this.connection?.destroy();
  }
}

/** The environment the program runs with for `profile`: every per-user folder inside it. */
export const profileEnv = (profile) => ({
  ...process.env,
  HOME: profile.home,
  XDG_DATA_HOME: profile.data,
  XDG_CONFIG_HOME: profile.config,
  XDG_CACHE_HOME: profile.cache,
  XDG_STATE_HOME: profile.state,
  XDG_RUNTIME_DIR: profile.runtime,
  NO_AT_BRIDGE: "1",
});

/** Starts the test build of the program with `profile` (a fresh one unless given). */
export async function startProgram({ profile = makeProfile(), args = [], binary = E2E_PROGRAM, env: extra = {} } = {}) {
  const socket = path.join(profile.root, "control.sock");
  fs.rmSync(socket, { force: true });
  const env = { ...profileEnv(profile), ...extra };
  const child = spawn(binary, [`--test-control=${socket}`, ...args], { env, cwd: profile.root, stdio: ["ignore", "pipe", "pipe"] });
  const program = new Program(child, profile, socket);
  await program.connect();
  return program;
}

/** Starts the program (with the options of `startProgram`) and waits until `main` has run its start-up. */
export async function startMain(options = {}) {
  const program = await startProgram(options);
  await program.started("main");
  return program;
}

/** Launches the product program once more for `profile`; resolves with its exit status. */
export function launchAgain(profile, args, binary = PROGRAM) {
  const child = spawn(binary, args, { env: profileEnv(profile), stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  return new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, output, pid: child.pid })));
}

/** X windows of a process that are mapped (viewable), by xdotool. */
export function mappedWindows(pid) {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export function xprop(xid, ...properties) {
  return execFileSync("xprop", ["-id", String(xid), ...properties], { encoding: "utf8" });
}
