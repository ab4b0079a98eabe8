// Which synchronisation is in force, tested at each use: cloud while a cloud login is
// stored; the script service when none is and both its URL and token are set; else none.
import { readText } from "../store/storage";
import { loadCloudSession } from "./cloud/session";

export const WEB_APP_URL_KEY = "plumquill-web-app-url";
export const API_TOKEN_KEY = "plumquill-api-token";

export type LegacyCredentials = { url: string; token: string };

/** The script service's URL and token when both are stored. */
export function legacyCredentials(): LegacyCredentials | null {
  const url = readText(WEB_APP_URL_KEY);
  const token = readText(API_TOKEN_KEY);
  return url && token ? { url, token } : null;
}

export type SyncMode = "cloud" | "legacy" | "local";

/** The synchronisation in force now; read afresh at every call. */
export function syncMode(): SyncMode {
  if (loadCloudSession()) return "cloud";
  return legacyCredentials() ? "legacy" : "local";
}
