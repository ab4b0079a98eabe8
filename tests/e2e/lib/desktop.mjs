// The desktop as a user reaches it from outside the program: real key presses and
// pointer moves (xdotool, through XTest), a classic X tray for the tray icon, the X
// clipboard, files dragged from another program, an X server without a window manager,
// and what the pages heard.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { E2E_PROGRAM, mappedWindows, waitFor } from "./program.mjs";

/** Presses and releases a key combination, e.g. "ctrl+alt+n". */
export function press(keys) {
  execFileSync("xdotool", ["key", "--clearmodifiers", keys]);
}

export function pointer(...commands) {
  execFileSync("xdotool", commands);
}

/** A shell operation of the page's bridge in window `label`, answered by its result. */
export const shellOp = async (program, label, op, args = {}) => (await program.post(label, { kind: "shell", op, args })).ok;

/** Where on the screen the centre of the first element matching `selector` in window `label` is. */
export async function screenCentre(program, label, selector) {
  const origin = await shellOp(program, label, "outerPosition");
  const box = await program.eval(
    label,
    `const box = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect();
     return box && { x: box.x + box.width / 2, y: box.y + box.height / 2 };`,
  );
  if (!box) throw new Error(`${label} shows no ${selector}`);
  return { x: Math.round(origin.x + box.x), y: Math.round(origin.y + box.y) };
}

/** Clicks the element with the real pointer, `count` times in a row, once the pointer is on
 *  it and the window has stopped moving (a window may still be placing itself). */
export async function clickOn(program, label, selector, count = 1) {
  const at = await waitFor(async () => {
    const before = await screenCentre(program, label, selector);
    pointer("mousemove", String(before.x), String(before.y));
    await sleep(100);
    const after = await screenCentre(program, label, selector);
    return before.x === after.x && before.y === after.y && after;
  }, { what: `${selector} in ${label} to hold still` });
  pointer("mousemove", String(at.x), String(at.y), "click", "--repeat", String(count), "--delay", "80", "1");
}

/** The labels and visibility of every window, sorted by label. */
export async function windowStates(program) {
  return (await program.windows()).map((w) => [w.label, w.visible]).sort(([a], [b]) => a.localeCompare(b));
}

export async function waitVisible(program, label, visible = true) {
  await waitFor(async () => ((await program.window(label))?.visible ?? false) === visible, {
    what: `${label} to be ${visible ? "visible" : "hidden"}`,
  });
}

/** Waits until the window `label` names (the one with X id `xid`, by default the one it names
 *  now) has closed: a window built later under the same label, as the spare quick window is a
 *  second after a close, does not count. A window never shown has no X id: then only its
 *  label going counts. */
export async function waitGone(program, label, xid = undefined) {
  const closing = xid ?? (await program.window(label))?.xid;
  const gone = (window) => !window || (closing && window.xid !== closing);
  await waitFor(async () => gone(await program.window(label)), { what: `${label} to close` });
}

/** Whether the page of `label` has the keyboard focus in its text box. */
export function textBoxFocused(program, label) {
  return program.eval(label, 'return document.hasFocus() && document.activeElement?.tagName === "TEXTAREA"');
}

/** Records every delivery the page of `label` receives, its payload text read, beside the
 *  page's own handling. */
export function recordDeliveries(program, label) {
  return program.eval(
    label,
    `if (!window.__e2eDesktop) {
       const page = window.__plumquill.deliver.bind(window.__plumquill);
       window.__e2eDesktop = [];
       window.__plumquill.deliver = (event, payload) => { window.__e2eDesktop.push([event, JSON.parse(payload)]); page(event, payload); };
     }
     return true;`,
  );
}

export function deliveries(program, label, ...events) {
  return program.eval(
    label,
    `const wanted = ${JSON.stringify(events)};
     return window.__e2eDesktop.filter(([e]) => wanted.includes(e));`,
  );
}

export function clearDeliveries(program, label) {
  return program.eval(label, "window.__e2eDesktop.length = 0; return true;");
}

/**
 * A classic X tray (trayer) along the bottom-left edge, where no window of the program
 * goes; with no StatusNotifier host on the bus the program's icon docks into it.
 */
export async function startTray() {
  const tray = spawn(
    "trayer",
    ["--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "120", "--heighttype", "pixel",
     "--height", "32", "--SetDockType", "true"],
    { stdio: "ignore" },
  );
  await waitFor(() => findWindows(["--class", "trayer"]).length > 0, { what: "the tray to start" });
  return { stop: () => tray.kill() };
}

const WATCHER = E2E_PROGRAM && path.join(path.dirname(E2E_PROGRAM), "plumquill-e2e-status-notifier-watcher");

/**
 * A StatusNotifier watcher on the session bus, as a panel with StatusNotifier support runs
 * one; `registered` lists the items that registered with it.
 */
export async function startStatusNotifierWatcher() {
  const watcher = spawn(WATCHER, [], { stdio: ["ignore", "pipe", "inherit"] });
  let said = "";
  watcher.stdout.on("data", (data) => (said += data));
  await waitFor(() => said.includes("ready"), { what: "the StatusNotifier watcher" });
  const exited = new Promise((resolve) => watcher.once("exit", resolve));
  return {
    registered: () => [...said.matchAll(/^registered (.*)$/gm)].map((m) => m[1]),
    stop: () => {
      watcher.kill();
      return exited;
    },
  };
}

/** The X windows of class `windowClass`, mapped or not. */
export const windowsOfClass = (windowClass) => findWindows(["--class", windowClass]);

function findWindows(query) {
  try {
    return execFileSync("xdotool", ["search", ...query], { encoding: "utf8" }).split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

/** The centre of the docked icon whose WM_CLASS is `trayId`. */
export async function trayIconCentre(trayId) {
  const xid = await waitFor(() => findWindows(["--class", trayId])[0], { what: `the tray icon ${trayId}` });
  return waitFor(() => {
    const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", xid], { encoding: "utf8" });
    const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, "m").exec(geometry)[1]);
    if (value("WIDTH") <= 1 || value("Y") < 0) return null; // not docked yet
    return { x: value("X") + Math.floor(value("WIDTH") / 2), y: value("Y") + Math.floor(value("HEIGHT") / 2) };
  }, { what: "the tray icon to dock" });
}

/** Opens the tray menu with a left click and chooses its `index`-th item (from 1) by keyboard. */
export async function chooseTrayItem(program, centre, index) {
  const before = new Set(mappedWindows(program.pid));
  pointer("mousemove", String(centre.x), String(centre.y), "click", "1");
  const menu = await waitFor(
    () => {
      const added = mappedWindows(program.pid).filter((w) => !before.has(w));
      return added.length ? added : null;
    },
    { what: "the tray menu to pop up" },
  );
  await sleep(200); // the menu takes the keyboard once it is up
  execFileSync("xdotool", ["key", ...Array(index).fill("Down"), "Return"]);
  await waitFor(() => !mappedWindows(program.pid).some((w) => menu.includes(w)), { what: "the tray menu to close" });
}

/**
 * Another virtual X server, with no window manager. Until `stop()`, the X clients this
 * process starts (the program, xdotool, xclip) use it.
 */
export async function startBareDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  let written = "";
  xvfb.stdio[3].on("data", (data) => (written += data));
  const number = await waitFor(() => /^\d+\n/.test(written) && written.trim(), { what: "a bare X server" });
  const previous = process.env.DISPLAY;
  process.env.DISPLAY = `:${number}`;
  return {
    stop: () => {
      process.env.DISPLAY = previous;
      xvfb.kill();
    },
  };
}

/** Puts `file` on the X clipboard as `type`, owned by xclip until `release()`. */
export async function copyToClipboard(type, file) {
  // In the foreground (-quiet), so that releasing it ends its ownership: a background owner left
  // from an earlier copy would answer the wait below and then lose the clipboard mid-paste.
  const owner = spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", type, "-i", file], { stdio: "ignore" });
  await waitFor(
    () => {
      try {
        return execFileSync("xclip", ["-o", "-selection", "clipboard", "-t", "TARGETS"], { encoding: "utf8" }).includes(type);
      } catch {
        return false;
      }
    },
    { what: `the clipboard to offer ${type}` },
  );
  return { release: () => owner.kill() };
}

const DRAG_SOURCE = E2E_PROGRAM && path.join(path.dirname(E2E_PROGRAM), "plumquill-e2e-drag-source");

/**
 * Drags `uris` from a stand-in file manager (a small window at `from`) to the screen point
 * `to` with the pointer, as a user drags files out of a file manager, and drops them there.
 * `held`, when given, runs while the files are held over `to`, before the release. Resolves
 * with what the drop target answered: "dropped" or "refused".
 */
export async function dragFiles(uris, to, { from = { x: 40, y: 500 }, held } = {}) {
  const source = spawn(DRAG_SOURCE, [String(from.x), String(from.y), ...uris], { stdio: ["ignore", "pipe", "inherit"] });
  let said = "";
  source.stdout.on("data", (data) => (said += data));
  try {
    await waitFor(() => said.includes("ready"), { what: "the drag source" });
    const start = { x: from.x + 40, y: from.y + 40 };
    pointer("mousemove", String(start.x), String(start.y), "mousedown", "1");
    // Small steps: GTK starts a drag past its threshold and follows every motion.
    const steps = 20;
    for (let i = 1; i <= steps; i += 1) {
      const x = Math.round(start.x + ((to.x - start.x) * i) / steps);
      const y = Math.round(start.y + ((to.y - start.y) * i) / steps);
      pointer("mousemove", String(x), String(y));
      await sleep(25);
    }
    await sleep(200); // the target has answered the last motion
    await held?.();
    pointer("mouseup", "1");
    return await waitFor(() => /(dropped|refused)/.exec(said)?.[1], { what: "the drop to end" });
  } finally {
    source.kill();
  }
}
