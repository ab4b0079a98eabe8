// The account's login as the page keeps it: one object in the local storage every window
// shares, read afresh at every use. Refreshing the backend token is shared by the callers
// of one window, and a refusal that another window's refresh caused keeps the login.
import { BACKEND_KEY, BACKEND_URL } from "@plumquill/build-settings";
import { notePageStateChange, writePendingBackup } from "../../store/backup";
import { CLOUD_SESSION_KEY } from "../../store/pageState";
import { readJson } from "../../store/storage";
import { report } from "../reports";
import { limitedFetch } from "./request";
import { texts } from "../../texts";

export { CLOUD_SESSION_KEY };
const PROVIDER_TOKEN_LIFETIME = 2_700_000;

export interface CloudSession {
  access_token: string;
  refresh_token?: string;
  expires_at?: number;
  expires_in?: number;
  provider_token?: string;
  provider_token_expires_at?: number;
  user?: { id?: unknown; email?: unknown };
  [field: string]: unknown;
}

type Login = Record<string, unknown>;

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

/** The account line for the stored login, or `text` in its place. */
export function renderCloudAccount(text = ""): void {
  report.accountLine(text, loadCloudSession());
}

/** Stores the whole login, with its expiry times derived, and redraws the account line. */
export function storeCloudSession(login: Login): CloudSession {
  const session: Login = { ...login };
  if (!session.expires_at) {
    delete session.expires_at;
    const lifetime = Number(session.expires_in);
    if (lifetime) session.expires_at = Math.floor(Date.now() / 1000) + lifetime;
  }
  if (!session.provider_token_expires_at) {
    delete session.provider_token_expires_at;
    if (typeof session.provider_token === "string" && session.provider_token !== "") {
      session.provider_token_expires_at = Date.now() + PROVIDER_TOKEN_LIFETIME;
    }
  }
  localStorage.setItem(CLOUD_SESSION_KEY, JSON.stringify(session));
  notePageStateChange();
  renderCloudAccount();
  return session as CloudSession;
}

/** Forgets the login on this computer. */
export function removeCloudSession(): void {
  localStorage.removeItem(CLOUD_SESSION_KEY);
  notePageStateChange();
}

/** Whether the backend token has less than a minute left. */
export function expiresSoon(session: CloudSession): boolean {
  return Boolean(session.expires_at) && Number(session.expires_at) * 1000 < Date.now() + 60_000;
}

// One refresh per refresh token at a time in this window; later callers share its outcome.
const refreshing = new Map<string, Promise<CloudSession>>();

async function requestRefresh(refreshToken: string): Promise<CloudSession> {
  const response = await limitedFetch(`${BACKEND_URL}/auth/v1/token?grant_type=refresh_token`, {
    method: "POST",
    headers: { apikey: BACKEND_KEY, "Content-Type": "application/json" },
    body: JSON.stringify({ refresh_token: refreshToken }),
  });
  let reply: Login | null;
  try {
    reply = JSON.parse(await response.text()) as Login | null;
  } catch {
    // A page that is not the backend's answer (a proxy's) says nothing a user can read.
    throw new Error([texts.cloudRefreshFailed(), texts.serviceRemedy(response.status)].filter(Boolean).join(" · "));
  }
  // The answer concerns only the login it renews: a login disconnected meanwhile stays
  // gone, and one that another window renewed (a refresh token is used up by its first
  // refresh) or connected meanwhile is stored now and is the one to go on with.
  const stored = loadCloudSession();
  if (!stored) throw new Error(texts.cloudLoginNeeded());
  if (stored.refresh_token !== refreshToken) return stored;
  if (response.ok) {
    // The old refresh token is used up: the new one is on disk before anyone goes on with it.
    const session = storeCloudSession({ ...stored, ...reply });
    await writePendingBackup().catch(() => undefined);
    return session;
  }
  const message = [reply?.msg, reply?.error_description].find((text) => typeof text === "string" && text !== "");
  const text = typeof message === "string" ? message : texts.cloudRefreshFailed();
  if (!/refresh token/i.test(text)) throw new Error(text);
  removeCloudSession();
  renderCloudAccount(texts.cloudLoginExpiredLine());
  throw new Error(texts.cloudLoginExpired());
}

export function refreshCloudSession(login: CloudSession): Promise<CloudSession> {
  const refreshToken = login.refresh_token;
  if (typeof refreshToken !== "string" || refreshToken === "") return Promise.reject(new Error(texts.cloudReconnectNeeded()));
  let pending = refreshing.get(refreshToken);
  if (!pending) {
    pending = requestRefresh(refreshToken).finally(() => refreshing.delete(refreshToken));
    refreshing.set(refreshToken, pending);
  }
  return pending;
}
