// The viewer's settings panel: the version, the account box, what the desktop session asks
// of the user, launch at login, the language, and the script service's URL and token kept
// in a section the page does not show.
import { errorText } from "../../errors";
import { inBackground } from "../../background";
import { WEB_HOST_URL } from "@plumquill/build-settings";
import { byId, delay } from "../../dom";
import { LOCALE_CHANGED_EVENT, setLocale } from "../../i18n/locale";
import { readText } from "../../store/storage";
import { loadCloudSession, renderCloudAccount } from "../../sync/cloud/session";
import { API_TOKEN_KEY, WEB_APP_URL_KEY } from "../../sync/mode";
import { requestSync } from "../../sync/requests";
import { texts } from "../../texts";
import { loadAutostartEnabled, setAutostartEnabled } from "../../window/autostart";
import { updateCover } from "../../window/cover";
import { getAppVersion, openExternalUrl } from "../../window/desktop";
import type { Closable } from "../../window/escape";
import { listStatus } from "../rows/listStatus";
import { makeShortcutAsked, renderDesktopSession } from "./desktopSession";

const WEB_APP_PREFIX = "https://script.google.com/macros/s/";
const TOKEN_MINIMUM = 32;
const FOCUS_DELAY = 50;

const panel = (): HTMLElement => byId("settingsPanel");
const field = (id: string): HTMLInputElement => byId<HTMLInputElement>(id);
const status = (text: string): void => {
  byId("settingsStatus").textContent = text;
};

/** Why the script service's URL and token cannot be stored, or null. Both empty is fine. */
function serviceSettingsProblem(url: string, token: string): string | null {
  if (url === "" && token === "") return null;
  if (!url.startsWith(WEB_APP_PREFIX) || !url.endsWith("/exec")) return texts.webAppUrlInvalid();
  if (token.length < TOKEN_MINIMUM) return texts.apiTokenInvalid();
  return null;
}

/** The mobile-access guide on the program's web host. */
const mobileGuideUrl = (): string => `${WEB_HOST_URL}/guide/#mobile-beta`;

async function openSettings(): Promise<void> {
  byId("appVersionText").textContent = await getAppVersion().catch(() => "—");
  renderCloudAccount();
  field("webAppUrlInput").value = readText(WEB_APP_URL_KEY);
  field("apiTokenInput").value = readText(API_TOKEN_KEY);
  field("autostartInput").checked = await loadAutostartEnabled().catch(() => false);
  await renderDesktopSession();
  status("");
  panel().classList.add("show");
  await delay(FOCUS_DELAY);
  byId(loadCloudSession() ? "settingsSaveButton" : "cloudConnectButton").focus();
}

function closeSettings(): void {
  panel().classList.remove("show");
  updateCover();
  byId("refreshButton").focus();
}

export const settingsPanel: Closable = { isOpen: () => panel().classList.contains("show"), close: closeSettings };

/** Stores the script service's fields when they changed and pass, applies launch at login,
 *  closes and asks `main` to synchronise. */
async function saveSettings(): Promise<void> {
  const url = field("webAppUrlInput").value.trim();
  const token = field("apiTokenInput").value.trim();
  // Fields left as they were stored are kept as they are, so an older value that no longer
  // passes does not hold back the other settings.
  const unchanged = url === readText(WEB_APP_URL_KEY) && token === readText(API_TOKEN_KEY);
  if (!unchanged) {
    const problem = serviceSettingsProblem(url, token);
    if (problem) return status(problem);
    if (url && token) {
      localStorage.setItem(WEB_APP_URL_KEY, url);
      localStorage.setItem(API_TOKEN_KEY, token);
    } else {
      localStorage.removeItem(WEB_APP_URL_KEY);
      localStorage.removeItem(API_TOKEN_KEY);
    }
  }
  const autostart = field("autostartInput");
  try {
    autostart.checked = await setAutostartEnabled(autostart.checked);
  } catch (error) {
    return status(texts.autostartFailed(errorText(error)));
  }
  closeSettings();
  listStatus(loadCloudSession() ? texts.syncSettingsSaved() : texts.settingsSaved());
  await requestSync();
}

/** Where the desktop's own settings must hold the quick-note shortcut and do not yet, the
 *  viewer opens on the settings, which ask for it. */
async function offerDesktopShortcut(): Promise<void> {
  const session = await renderDesktopSession();
  if (session?.shortcut === "offered") await openSettings();
}

export function wireSettings(): void {
  byId("settingsButton").addEventListener("click", () => inBackground(openSettings));
  byId("desktopShortcutButton").addEventListener("click", () =>
    inBackground(async () => status(await makeShortcutAsked())),
  );
  inBackground(offerDesktopShortcut);
  byId("settingsCloseButton").addEventListener("click", closeSettings);
  byId("settingsSaveButton").addEventListener("click", () => inBackground(saveSettings));
  byId("mobileBetaGuideButton").addEventListener("click", () => inBackground(() => openExternalUrl(mobileGuideUrl()).then(() => undefined)));
  byId<HTMLSelectElement>("localeSelect").addEventListener("change", (event) => {
    setLocale((event.target as HTMLSelectElement).value);
  });
  // The translation pass rewrites the account line with its markup text.
  window.addEventListener(LOCALE_CHANGED_EVENT, () => renderCloudAccount());
}
