// Each build folder builds the page with its own settings: two folders configured with
// different Drive API origins give page builds that hold each their own origin.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const root = new URL("../..", import.meta.url).pathname;
const web = join(root, "web");

// Builds a module that reads the settings the way the page does, with `settings` as the
// build folder's module; answers the built script.
function buildProbe(work, settings) {
  const probe = join(work, "probe.ts");
  writeFileSync(probe, 'export { DRIVE_API_URL } from "@plumquill/build-settings";\n');
  const outDir = join(work, "probe-out");
  const script = `import { build } from "vite";
    await build({ root: ${JSON.stringify(web)}, logLevel: "silent",
      build: { outDir: ${JSON.stringify(outDir)}, emptyOutDir: true, lib: { entry: ${JSON.stringify(probe)}, formats: ["es"], fileName: "probe" } } });`;
  execFileSync("node", ["--input-type=module", "-e", script], {
    cwd: web,
    env: { ...process.env, PLUMQUILL_PAGE_SETTINGS: settings },
    stdio: ["ignore", "ignore", "inherit"],
  });
  return readFileSync(join(outDir, "probe.js"), "utf8");
}

test("two build folders with different settings each build the page with their own", () => {
  const work = mkdtempSync(join(tmpdir(), "plumquill-settings-"));
  try {
    const origins = { a: "https://drive-a.example", b: "https://drive-b.example" };
    for (const [name, origin] of Object.entries(origins))
      execFileSync("cmake", ["-S", root, "-B", join(work, name), `-DPLUMQUILL_DRIVE_API_URL=${origin}`], { stdio: "ignore" });
    for (const [name, origin] of Object.entries(origins)) {
      const built = buildProbe(work, join(work, name, "generated", "build-settings.ts"));
      assert.match(built, new RegExp(origin.replaceAll(".", "\\.")));
      for (const other of Object.values(origins)) if (other !== origin) assert.doesNotMatch(built, new RegExp(other.replaceAll(".", "\\.")));
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
