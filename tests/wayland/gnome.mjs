// GNOME on Wayland as a user has it, for the tests and the benchmarks: key presses through
// the compositor (remote_keys.py), the window in front (plumquill-key-witness, native
// Wayland or Xwayland), GNOME's settings daemon for the keyboard shortcuts, run with the
// profile of the program under test, and GNOME's custom-shortcut settings.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";

import { E2E_PROGRAM, profileEnv, waitFor } from "../e2e/lib/program.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const WITNESS = E2E_PROGRAM && path.join(path.dirname(E2E_PROGRAM), "plumquill-key-witness");

/** The session's own folders: GNOME's settings (dconf) and its runtime folder are one per
 *  session, shared by every program in it, the program under test included. */
export const sessionEnv = () => ({
  XDG_CONFIG_HOME: process.env.XDG_CONFIG_HOME,
  XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
});

/** A line-per-answer helper process; `ask` sends one request and waits for its answer. */
class LineProcess {
  constructor(command, args, options) {
    this.child = spawn(command, args, { ...options, stdio: ["pipe", "pipe", "inherit"] });
    this.lines = [];
    this.output = "";
    readline.createInterface({ input: this.child.stdout }).on("line", (line) => {
      this.lines.push(line);
      this.output += `${line}\n`;
    });
  }

  next(what) {
    return waitFor(() => this.lines.length > 0 && this.lines.shift(), { interval: 2, what });
  }

  kill() {
    this.child.kill();
  }
}

/** Keys through org.gnome.Mutter.RemoteDesktop, as a keyboard's reach the compositor. */
export class RemoteKeys extends LineProcess {
  static async start() {
    const keys = new RemoteKeys(path.join(here, "remote_keys.py"), []);
    if ((await keys.next("the remote-desktop session")) !== "ready") throw new Error("remote keys did not start");
    return keys;
  }

  async ask(request) {
    this.child.stdin.write(`${request}\n`);
    const answer = await this.next(request);
    if (answer !== "ok") throw new Error(`${request}: ${answer}`);
  }

  press(combination) {
    return this.ask(`press ${combination}`);
  }

  type(text) {
    return this.ask(`type ${JSON.stringify(text)}`);
  }
}

/** A window in front, "wayland" or "x11", that has the keyboard once this resolves. */
export async function startWitness(backend) {
  const witness = new LineProcess(WITNESS, [`${backend} window`], { env: { ...process.env, GDK_BACKEND: backend } });
  await waitFor(() => witness.output.includes("focus-in"), { what: `the ${backend} window to have the keyboard` });
  return witness;
}

/** The keys a witness was given since `from` (an offset into its output). */
export const keysSeen = (witness, from = 0) =>
  witness.output
    .slice(from)
    .split("\n")
    .filter((line) => line.startsWith("key "))
    .map((line) => line.slice(4));

/** GNOME's settings daemon for the keyboard shortcuts, running their commands with the
 *  profile's environment; ready once it has asked the shell for its keys. */
export async function startMediaKeys(profile) {
  const env = { ...profileEnv(profile), ...sessionEnv() };
  const daemon = spawn("/usr/libexec/gsd-media-keys", [], { env, stdio: "ignore" });
  await waitFor(
    () => {
      try {
        execFileSync("gdbus", ["introspect", "--session", "--dest", "org.gnome.SettingsDaemon.MediaKeys", "--object-path", "/org/gnome/SettingsDaemon/MediaKeys"], { stdio: "ignore" });
        return true;
      } catch {
        return false;
      }
    },
    { what: "GNOME's settings daemon for the keyboard shortcuts" },
  );
  return daemon;
}

const MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys";

const gsettings = (...args) => execFileSync("gsettings", args, { encoding: "utf8" }).trim();
/** A string as gsettings prints it: quoted, with backslashes before its quotes. */
const unquote = (printed) => printed.slice(1, -1).replace(/\\(.)/g, "$1");

/** GNOME's custom keyboard shortcuts: each one's name, command and keys. */
export function customShortcuts() {
  const paths = [...gsettings("get", MEDIA_KEYS, "custom-keybindings").matchAll(/'([^']*)'/g)].map((found) => found[1]);
  return paths.map((at) => {
    const read = (key) => unquote(gsettings("get", `${MEDIA_KEYS}.custom-keybinding:${at}`, key));
    return { path: at, name: read("name"), command: read("command"), binding: read("binding") };
  });
}
