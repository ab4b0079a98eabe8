// One program per profile: a second launch that shares the notes folder or the pages'
// storage with the running one hands its command line over and ends, whatever else its
// environment says.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { makeProfile, PROGRAM, profileEnv, startMain, waitFor } from "./lib/program.mjs";

/** Launches the product program with `env`; resolves with its exit status, or with a timeout
 *  (and the launch killed) when it keeps running as a program of its own. */
function launch(env, args) {
  const child = spawn(PROGRAM, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      resolve({ code: "still running after 20 s", output });
    }, 20000);
    child.on("exit", (code) => {
      clearTimeout(timer);
      resolve({ code, output });
    });
  });
}

describe("a second launch on the same profile", () => {
  test("hands --open-quick to the running program with another cache folder, runtime folder, data or home", async () => {
    const profile = makeProfile();
    const elsewhere = makeProfile();
    const linkedHome = path.join(profile.root, "home-link");
    fs.symlinkSync(profile.home, linkedHome);
    const program = await startMain({ profile });
    try {
      const variants = {
        "another cache folder": { XDG_CACHE_HOME: elsewhere.cache },
        "another runtime folder": { XDG_RUNTIME_DIR: elsewhere.runtime },
        "the home through a link": { HOME: linkedHome },
        "another data folder (the notes folder shared)": { XDG_DATA_HOME: elsewhere.data },
        "another home (the pages' storage shared)": { HOME: elsewhere.home },
      };
      for (const [what, env] of Object.entries(variants)) {
        await program.hide("main");
        await waitFor(async () => !(await program.window("main")).visible, { what: "main hidden" });
        const second = await launch({ ...profileEnv(profile), ...env }, ["--open-quick"]);
        assert.equal(second.code, 0, `${what}: ${second.output}`);
        await waitFor(async () => (await program.window("main")).visible, { what: `the quick note opened (${what})` });
      }
    } finally {
      await program.kill();
    }
  });
});
