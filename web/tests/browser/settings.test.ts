// The viewer's settings panel in real pages: what it shows, the checks of the script
// service's fields, launch at login, and a language chosen in one window taken by every window.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closeBrowser, openHarness, type Harness } from "./support/browser";
import { textOf } from "./listSupport";

let harness: Harness;
let viewer: Page;
let third: Page;

const URL_OK = "https://script.google.com/macros/s/deployment/exec";
const TOKEN_OK = "t".repeat(32);

beforeAll(async () => {
  harness = await openHarness();
  viewer = await harness.fake.open(harness.server.origin, "viewer");
  third = await harness.fake.open(harness.server.origin, "category-3");
});

afterAll(async () => {
  await harness.close();
  await closeBrowser();
});

beforeEach(async () => {
  harness.fake.resetHandlers();
  harness.fake.autostart = false;
  harness.fake.desktopSession = { shortcut: "not-needed", tray: true };
  await viewer.evaluate(() => {
    for (const key of ["plumquill-web-app-url", "plumquill-api-token", "plumquill-cloud-session-v1"]) localStorage.removeItem(key);
    document.getElementById("settingsPanel")!.classList.remove("show");
  });
  harness.fake.calls.length = 0;
  harness.fake.emitted.length = 0;
  harness.fake.shellCalls.length = 0;
});

async function openSettings(): Promise<void> {
  await viewer.click("#settingsButton");
  await viewer.waitForSelector("#settingsPanel.show");
}

const panelOpen = () => viewer.evaluate(() => document.getElementById("settingsPanel")!.classList.contains("show"));
const stored = () => viewer.evaluate(() => [localStorage.getItem("plumquill-web-app-url"), localStorage.getItem("plumquill-api-token")]);

async function fillService(url: string, token: string): Promise<void> {
  await viewer.evaluate(
    ([url, token]) => {
      (document.getElementById("webAppUrlInput") as HTMLInputElement).value = url;
      (document.getElementById("apiTokenInput") as HTMLInputElement).value = token;
    },
    [url, token] as const,
  );
}

describe("opening", () => {
  it("shows the version, the stored fields and launch at login as they are", async () => {
    harness.fake.autostart = true;
    await viewer.evaluate(
      ([url, token]) => {
        localStorage.setItem("plumquill-web-app-url", url);
        localStorage.setItem("plumquill-api-token", token);
      },
      [URL_OK, TOKEN_OK] as const,
    );
    await openSettings();
    expect(await textOf(viewer, "#appVersionText")).toBe("0.1.14");
    expect(await viewer.$eval("#webAppUrlInput", (input) => (input as HTMLInputElement).value)).toBe(URL_OK);
    expect(await viewer.$eval("#autostartInput", (input) => (input as HTMLInputElement).checked)).toBe(true);
    await viewer.waitForFunction(() => document.activeElement?.id === "cloudConnectButton");
  });

  it("the guide button opens the web host's mobile guide", async () => {
    await openSettings();
    await viewer.click("#mobileBetaGuideButton");
    await expect.poll(() => harness.fake.shellCalls.filter((call) => call.op === "openUrl").map((call) => call.args.url)).toEqual([
      "https://web.test.invalid/guide/#mobile-beta",
    ]);
  });

  it("Tab walks only what shows: the panel and the title bar above it", async () => {
    await openSettings();
    await viewer.waitForFunction(() => document.activeElement?.id === "cloudConnectButton");
    const reached = new Set<string>();
    for (let step = 0; step < 40; step++) {
      await viewer.keyboard.press("Tab");
      reached.add(await viewer.evaluate(() => (document.activeElement?.closest("#settingsPanel, #titleBar") ? "shown" : document.activeElement?.id || document.activeElement?.tagName) ?? "none"));
    }
    expect([...reached].filter((place) => place !== "shown" && place !== "BODY")).toEqual([]);
    await viewer.keyboard.press("Escape");
    // Closed, the list's controls take the focus again.
    await viewer.waitForFunction(() => document.activeElement?.id === "refreshButton");
  });

  it("Escape closes the panel and nothing else", async () => {
    await openSettings();
    await viewer.keyboard.press("Escape");
    expect(await panelOpen()).toBe(false);
    expect(harness.fake.callsOf("hide_window")).toEqual([]);
  });
});

describe("saving", () => {
  it.each([
    { name: "a URL of another host", url: "https://example.com/macros/s/d/exec", token: TOKEN_OK, text: "웹 앱 URL을 확인하세요." },
    { name: "a URL without /exec", url: "https://script.google.com/macros/s/d/dev", token: TOKEN_OK, text: "웹 앱 URL을 확인하세요." },
    { name: "a plain-http URL", url: "http://script.google.com/macros/s/d/exec", token: TOKEN_OK, text: "웹 앱 URL을 확인하세요." },
    { name: "a token alone", url: "", token: TOKEN_OK, text: "웹 앱 URL을 확인하세요." },
    { name: "a 31-character token", url: URL_OK, token: "t".repeat(31), text: "API 토큰을 확인하세요." },
    { name: "a URL alone", url: URL_OK, token: "", text: "API 토큰을 확인하세요." },
  ])("$name is refused in the panel's status line; nothing stored", async ({ url, token, text }) => {
    await openSettings();
    await fillService(url, token);
    await viewer.click("#settingsSaveButton");
    await viewer.waitForFunction(() => document.getElementById("settingsStatus")!.textContent !== "");
    expect(await textOf(viewer, "#settingsStatus")).toBe(text);
    expect(await panelOpen()).toBe(true);
    expect(await stored()).toEqual([null, null]);
    expect(harness.fake.shellCalls.filter((call) => call.op.startsWith("autostart") && call.op !== "autostartIsEnabled")).toEqual([]);
  });

  it("a passing pair is stored trimmed, launch at login applied, the panel closed and main asked", async () => {
    await openSettings();
    await fillService(`  ${URL_OK}  `, ` ${TOKEN_OK} `);
    await viewer.check("#autostartInput");
    await viewer.click("#settingsSaveButton");
    await viewer.waitForFunction(() => !document.getElementById("settingsPanel")!.classList.contains("show"));
    expect(await stored()).toEqual([URL_OK, TOKEN_OK]);
    expect(harness.fake.autostart).toBe(true);
    expect(await textOf(viewer, "#viewerStatus")).toBe("설정을 저장했습니다.");
    expect(harness.fake.eventsOf("sync-request").map((event) => event.window)).toContain("viewer");
  });

  it("both fields emptied remove both keys; launch at login switched off", async () => {
    harness.fake.autostart = true;
    await viewer.evaluate(
      ([url, token]) => {
        localStorage.setItem("plumquill-web-app-url", url);
        localStorage.setItem("plumquill-api-token", token);
      },
      [URL_OK, TOKEN_OK] as const,
    );
    await openSettings();
    await fillService("", "");
    await viewer.uncheck("#autostartInput");
    await viewer.click("#settingsSaveButton");
    await viewer.waitForFunction(() => !document.getElementById("settingsPanel")!.classList.contains("show"));
    expect(await stored()).toEqual([null, null]);
    expect(harness.fake.autostart).toBe(false);
  });

  it("a stored pair that no longer passes, left as it is, does not hold back launch at login", async () => {
    await viewer.evaluate(() => {
      localStorage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/old/dev");
      localStorage.setItem("plumquill-api-token", "short");
    });
    await openSettings();
    await viewer.check("#autostartInput");
    await viewer.click("#settingsSaveButton");
    await viewer.waitForFunction(() => !document.getElementById("settingsPanel")!.classList.contains("show"));
    expect(harness.fake.autostart).toBe(true);
    expect(await stored()).toEqual(["https://script.google.com/macros/s/old/dev", "short"]);
  });

  it("with a cloud account the saved text says the synchronisation settings were saved", async () => {
    await viewer.evaluate(() => localStorage.setItem("plumquill-cloud-session-v1", JSON.stringify({ access_token: "t" })));
    await openSettings();
    await viewer.click("#settingsSaveButton");
    await viewer.waitForFunction(() => !document.getElementById("settingsPanel")!.classList.contains("show"));
    expect(await textOf(viewer, "#viewerStatus")).toBe("동기화 설정을 저장했습니다.");
  });

  it("launch at login that cannot be changed: said in the panel, which stays open", async () => {
    await viewer.evaluate(() => {
      const post = window.webkit!.messageHandlers!.plumquill!.postMessage.bind(window.webkit!.messageHandlers!.plumquill!);
      window.webkit!.messageHandlers!.plumquill!.postMessage = async (text: string) =>
        JSON.parse(text).op === "autostartEnable" ? JSON.stringify({ error: "no autostart folder" }) : post(text);
    });
    await openSettings();
    await viewer.check("#autostartInput");
    await viewer.click("#settingsSaveButton");
    await viewer.waitForFunction(() => document.getElementById("settingsStatus")!.textContent !== "");
    expect(await textOf(viewer, "#settingsStatus")).toBe("자동 실행 설정 실패: no autostart folder");
    expect(await panelOpen()).toBe(true);
  });
});

describe("the language", () => {
  it("chosen in the viewer is taken by every open window at once", async () => {
    await openSettings();
    const status = await textOf(viewer, "#viewerStatus");
    await viewer.selectOption("#localeSelect", "en");
    await third.waitForFunction(() => document.documentElement.lang === "en");
    expect(await textOf(viewer, "#settingsSaveButton")).toBe("Save settings");
    expect(await textOf(viewer, "#titleText")).toBe("All memos");
    // The list's status line keeps what the list last said.
    expect(await textOf(viewer, "#viewerStatus")).toBe(status);
    expect(await textOf(third, ".board-sync-label")).toBe("Sync");
    // The account box follows, and stays in the language when the panel opens again.
    expect(await textOf(viewer, "#cloudAccountStatus")).toBe("No account connected.");
    expect(await textOf(viewer, "#cloudConnectButton")).toBe("Connect Google");
    await viewer.click("#settingsCloseButton");
    await openSettings();
    expect(await textOf(viewer, "#cloudAccountStatus")).toBe("No account connected.");
    // A post-it window keeps its category as its title.
    expect(await textOf(third, "#titleText")).toBe("카테고리 3");
    await viewer.selectOption("#localeSelect", "ko");
    await third.waitForFunction(() => document.documentElement.lang === "ko");
  });
});

describe("the desktop session", () => {
  const shown = () =>
    viewer.evaluate(() =>
      ["desktopSessionBox", "desktopShortcutOffer", "desktopShortcutButton", "desktopShortcutMade", "trayMissingHint"].filter(
        (id) => !document.getElementById(id)!.hidden,
      ),
    );

  it("says nothing on a desktop whose shortcuts and tray work", async () => {
    await openSettings();
    expect(await shown()).toEqual([]);
  });

  it("offers GNOME's shortcut, makes it only on the button, and then says where it lives", async () => {
    harness.fake.desktopSession = { shortcut: "offered", tray: true };
    await openSettings();
    expect(await shown()).toEqual(["desktopSessionBox", "desktopShortcutOffer", "desktopShortcutButton"]);
    expect(harness.fake.shellCalls.map((call) => call.op)).not.toContain("makeDesktopShortcut");
    await viewer.click("#desktopShortcutButton");
    await viewer.waitForFunction(() => document.getElementById("settingsStatus")!.textContent !== "");
    expect(await textOf(viewer, "#settingsStatus")).toBe("GNOME 단축키를 만들었습니다.");
    expect(await shown()).toEqual(["desktopSessionBox", "desktopShortcutMade"]);
  });

  it("tells how to reach the program where no tray shows its icon", async () => {
    harness.fake.desktopSession = { shortcut: "not-needed", tray: false };
    await openSettings();
    expect(await shown()).toEqual(["desktopSessionBox", "trayMissingHint"]);
  });

  it("opens the settings by itself in a viewer started while the shortcut is offered", async () => {
    harness.fake.desktopSession = { shortcut: "offered", tray: false };
    const fresh = await harness.fake.open(harness.server.origin, "viewer");
    await fresh.waitForSelector("#settingsPanel.show");
    expect(await fresh.evaluate(() => document.getElementById("desktopShortcutButton")!.hidden)).toBe(false);
    await fresh.close();
  });
});
