import { defineConfig } from "vitest/config";

// One page for every window: index.html, one hashed script, one hashed stylesheet.
export default defineConfig({
  base: "/",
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
