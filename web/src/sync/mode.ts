// Which synchronisation is in force, tested at each use: cloud while a cloud login is
// stored; the script service when none is and both its URL and token are set; else none.
import { readJson, readText } from "../store/storage";

export const CLOUD_SESSION_KEY = "plumquill-cloud-session-v1";
export const WEB_APP_URL_KEY = "plumquill-web-app-url";
export const API_TOKEN_KEY = "plumquill-api-token";

export interface CloudSession {
  access_token: string;
  [field: string]: unknown;
}

export function loadCloudSession(): CloudSession | null {
  let session: unknown;
  try {
    session = readJson(CLOUD_SESSION_KEY);
  } catch {
    return null;
  }
  const token = (session as { access_token?: unknown } | null)?.access_token;
  return typeof token === "string" && token !== "" ? (session as CloudSession) : null;
}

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
