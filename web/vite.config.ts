import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The build settings come from the build folder that builds the page (tools/build-page
// names its generated module); the page's own tests use theirs.
const buildSettings =
  process.env.PLUMQUILL_PAGE_SETTINGS ||
  (process.env.VITEST ? fileURLToPath(new URL("tests/buildSettings.ts", import.meta.url)) : "");
if (!buildSettings)
  throw new Error("PLUMQUILL_PAGE_SETTINGS must name a build folder's page settings module: build the page with tools/build-page");

/** A value of the build settings module, which holds one `export const NAME = "value";` line
 *  per setting. */
function buildSetting(name: string): string {
  const found = new RegExp(`^export const ${name} = "([^"]*)";$`, "m").exec(readFileSync(buildSettings, "utf8"));
  if (!found) throw new Error(`${buildSettings} holds no ${name}`);
  return found[1];
}

/**
 * The page's content security policy, in its head before any script: the page loads
 * nothing but its own files, the pictures it makes itself (blob:) and the cloud engine's two
 * origins, so no stored or received text (a colour, a note, a file name) can make any window
 * reach anything else. The page sets its styles through the style objects of its elements,
 * which style-src leaves alone; what a style could load falls under img-src and font-src.
 */
function contentSecurityPolicy(): Plugin {
  return {
    name: "plumquill-content-security-policy",
    // The built page only: the dev server that serves the page's modules to tests injects
    // its own client and styles.
    apply: "build",
    transformIndexHtml: {
      order: "pre",
      handler(html) {
        const policy = [
          "default-src 'none'",
          "script-src 'self'",
          "style-src 'self'",
          "img-src 'self' blob:",
          "font-src 'self'",
          `connect-src 'self' blob: ${buildSetting("BACKEND_URL")} ${buildSetting("DRIVE_API_URL")}`,
          "object-src 'none'",
          "base-uri 'none'",
          "form-action 'none'",
        ].join("; ");
        const charset = '<meta charset="UTF-8">';
        if (!html.includes(charset)) throw new Error(`index.html lacks ${charset}`);
        return html.replace(charset, `${charset}\n<meta http-equiv="Content-Security-Policy" content="${policy}">`);
      },
    },
  };
}

// One page for every window: index.html, one hashed script, one hashed stylesheet.
export default defineConfig({
  base: "/",
  plugins: [contentSecurityPolicy()],
  resolve: { alias: { "@plumquill/build-settings": buildSettings } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: false,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  test: {
    include: ["tests/unit/**/*.test.ts", "tests/browser/**/*.test.ts"],
    globalSetup: ["tests/buildPage.ts"],
    setupFiles: ["tests/webGlobals.ts"],
    // Browser tests start Chromium and several pages; generous bounds for a loaded machine.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 4,
  },
});
