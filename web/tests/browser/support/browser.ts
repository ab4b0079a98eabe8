// Debian's Chromium driven by playwright-core, one fresh profile per launch.
import { chromium, type Browser, type BrowserContext } from "playwright-core";
import { FakeNative } from "./fakeNative";
import { startSourceServer } from "./devServer";
import { startPageServer } from "./server";

// Playwright adds --headless and a fresh temporary --user-data-dir itself (it refuses the
// latter in args); it never downloads a browser when given an executable path.
const FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--host-resolver-rules=MAP insecure.test 127.0.0.1",
];

export interface Harness {
  server: { origin: string; close(): Promise<void> };
  context: BrowserContext;
  fake: FakeNative;
  close(): Promise<void>;
}

let browser: Browser | undefined;

async function sharedBrowser(): Promise<Browser> {
  if (!browser) {
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: FLAGS });
  }
  return browser;
}

/** A fresh browser context (its own storage) with the fake native side attached, serving the
 *  built page by default or, with `sources`, the page's modules from Vite's dev server. */
export async function openHarness(options: { locale?: string; host?: string; sources?: boolean } = {}): Promise<Harness> {
  const server = options.sources ? await startSourceServer() : await startPageServer(options.host);
  const context = await (await sharedBrowser()).newContext({
    viewport: { width: 420, height: 300 },
    locale: options.locale ?? "ko-KR",
  });
  const fake = await FakeNative.attach(context);
  return {
    server,
    context,
    fake,
    async close() {
      await context.close();
      await server.close();
    },
  };
}

export async function closeBrowser(): Promise<void> {
  await browser?.close();
  browser = undefined;
}
