import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The build settings come from the build folder that builds the page (tools/build-page
// names its generated module); the page's own tests use theirs.
const buildSettings =
  process.env.PLUMQUILL_PAGE_SETTINGS ||
  (process.env.VITEST ? fileURLToPath(new URL("tests/buildSettings.ts", import.meta.url)) : "");
if (!buildSettings)
  throw new Error("PLUMQUILL_PAGE_SETTINGS must name a build folder's page settings module: build the page with tools/build-page");

// One page for every window: index.html, one hashed script, one hashed stylesheet.
export default defineConfig({
  base: "/",
  resolve: { alias: { "@plumquill/build-settings": buildSettings } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: false,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    include: ["tests/unit/**/*.test.ts", "tests/browser/**/*.test.ts"],
    globalSetup: ["tests/buildPage.ts"],
    // Browser tests start Chromium and several pages; generous bounds for a loaded machine.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 4,
  },
});
