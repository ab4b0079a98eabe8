// The cloud stand-ins for the end-to-end tests: the backend and Google Drive on the loopback
// origins the stand-in build of the program was configured with, and a profile whose
// browser follows the sign-in address the way a user's browser would.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { clickOn } from "./desktop.mjs";
import { makeProfile, waitFor } from "./program.mjs";

/** The program built against the stand-ins (tests/e2e/run passes it). */
export const STANDIN_PROGRAM = process.env.PLUMQUILL_STANDIN_PROGRAM;
const STANDINS = fileURLToPath(new URL("../../standins/", import.meta.url));

/** A setting of the stand-in build, read from its CMake cache. */
function buildSetting(name) {
  if (!STANDIN_PROGRAM) throw new Error("PLUMQUILL_STANDIN_PROGRAM names no stand-in build of the program");
  const cache = fs.readFileSync(path.join(path.dirname(STANDIN_PROGRAM), "CMakeCache.txt"), "utf8");
  const value = new RegExp(`^${name}:[A-Z]+=(.*)$`, "m").exec(cache)?.[1];
  if (!value) throw new Error(`the stand-in build sets no ${name}`);
  return value;
}

async function control(origin, method, route, body) {
  const response = await fetch(`${origin}/__standin/${route}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`stand-in control ${route}: ${response.status}`);
  return response.json();
}

/** Starts a stand-in on its fixed port; another run holding the port is waited for. */
async function start(script, origin, args = []) {
  const port = new URL(origin).port;
  return waitFor(
    () =>
      new Promise((resolve) => {
        const child = spawn("node", [STANDINS + script, "--port", port, ...args], { stdio: ["pipe", "pipe", "pipe"] });
        child.stdout.once("data", () => resolve(child));
        child.once("exit", () => resolve(null));
      }),
    { timeout: 120_000, interval: 500, what: `${script} on port ${port}` },
  );
}

export async function startCloudStandins() {
  const backendUrl = buildSetting("PLUMQUILL_BACKEND_URL");
  const driveUrl = buildSetting("PLUMQUILL_DRIVE_API_URL");
  const key = buildSetting("PLUMQUILL_BACKEND_KEY");
  const children = await Promise.all([start("backend.mjs", backendUrl, ["--key", key]), start("drive.mjs", driveUrl)]);
  const requests = (origin) => async (route) => {
    const all = await control(origin, "GET", "requests");
    return route === undefined ? all : all.filter((request) => request.route === route);
  };
  return {
    backend: {
      requests: requests(backendUrl),
      state: () => control(backendUrl, "GET", "state"),
      /** Every access token issued so far stops working: the next call refreshes the login. */
      expireAccess: () => control(backendUrl, "POST", "expire-access"),
      script: (route, reply) => control(backendUrl, "POST", "script", { route, reply }),
      /** Lets the requests held under `name` go on, and those that come later. */
      release: (name) => control(backendUrl, "POST", "release", { name }),
      /** Replaces the day's limits the backend counts against (any of them). */
      limits: (limits) => control(backendUrl, "POST", "limits", limits),
    },
    drive: {
      requests: requests(driveUrl),
      held: () => control(driveUrl, "GET", "held"),
      files: () => control(driveUrl, "GET", "files"),
      create: (name, content, mimeType, createdTime) => control(driveUrl, "POST", "files", { name, content, mimeType, createdTime }),
      remove: (id) => control(driveUrl, "DELETE", `files/${encodeURIComponent(id)}`),
      rules: (...rules) => control(driveUrl, "POST", "rules", { rules }),
      write: (id, content) => control(driveUrl, "PUT", `files/${encodeURIComponent(id)}`, { content }),
    },
    stop() {
      for (const child of children) child.stdin.end();
    },
  };
}

export const settingsShown = (program, label) =>
  program.eval(label, 'return document.getElementById("settingsPanel").classList.contains("show");');

/** An account button of the viewer's settings panel, clicked with the pointer; the gear opens
 *  the panel first when it is closed. */
export async function clickAccountButton(program, label, id) {
  if (!(await settingsShown(program, label))) {
    await clickOn(program, label, "#settingsButton");
    await waitFor(() => settingsShown(program, label), { what: "the settings panel" });
  }
  await program.eval(label, `document.getElementById(${JSON.stringify(id)}).scrollIntoView({ block: "center" }); return true;`);
  await clickOn(program, label, `#${id}`);
}

/** Presses an account button of the viewer and waits for the account line it ends with; the
 *  line is emptied first, so an earlier line of the same text does not count. */
export async function pressAccountButton(program, id, line) {
  const shown = () => program.eval("viewer", 'return document.getElementById("cloudAccountStatus").textContent;');
  await program.eval("viewer", 'document.getElementById("cloudAccountStatus").textContent = ""; return true;');
  await clickAccountButton(program, "viewer", id);
  let last;
  await waitFor(async () => (last = await shown()) === line && !last.endsWith("…"), {
    timeout: 120_000,
    what: `the account line "${line}" (shown: "${last}")`,
  });
}

/** Connects the Google account from the viewer's settings and waits for the first merge. */
export async function connectAccount(program) {
  await program.open("viewer");
  await program.started("viewer");
  await clickAccountButton(program, "viewer", "cloudConnectButton");
  await waitFor(
    async () =>
      (await program.eval("viewer", 'return document.getElementById("cloudAccountStatus").textContent;')) ===
      "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.",
    { timeout: 60_000, what: "the connection to finish" },
  );
}

/** A fresh profile whose browser, asked to open a URL, follows it and its redirects and keeps
 *  the cookies they set, as a user's browser does. */
export function cloudProfile() {
  const profile = makeProfile();
  const browser = path.join(profile.root, "browser");
  fs.writeFileSync(
    browser,
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${profile.opened}'\n` +
      `curl -sS -L --max-redirs 10 --cookie '' -o /dev/null "$1" >> '${profile.root}/browser.log' 2>&1 &\n`,
    { mode: 0o755 },
  );
  return profile;
}
