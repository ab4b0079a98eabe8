// The Google access token for Drive, handed out by the backend and kept in the login, and
// the one authorised fetch every Drive request goes through.
import { texts } from "../../texts";
import { callFunction } from "./backend";
import { limitedFetch, type BodyLimit } from "./request";
import { loadCloudSession, storeCloudSession } from "./session";

const TOKEN_MARGIN = 60_000;
const TOKEN_LIFETIME = 2_700_000;

// The one `driveAccess` request of this window in flight, shared by every caller meanwhile.
let pendingDriveTokenRequest: Promise<string> | null = null;

async function requestDriveToken(): Promise<string> {
  const { data, accessToken: usedLogin } = await callFunction("driveAccess");
  const token = (data as { accessToken?: unknown } | null)?.accessToken;
  if (typeof token !== "string" || token === "") throw new Error(texts.driveAccessMissing());
  // The token belongs to the login the call used (after its own refresh, if it needed one);
  // a login removed or replaced meanwhile gets nothing stored.
  const current = loadCloudSession();
  if (!current || current.access_token !== usedLogin) throw new Error(texts.driveAccessAbandoned());
  const expiresAt = Number((data as { expiresAt?: unknown }).expiresAt);
  storeCloudSession({
    ...current,
    provider_token: token,
    provider_token_expires_at: Number.isFinite(expiresAt) && expiresAt !== 0 ? expiresAt : Date.now() + TOKEN_LIFETIME,
  });
  return token;
}

export async function getDriveToken(force = false): Promise<string> {
  const session = loadCloudSession();
  if (!session) throw new Error(texts.cloudLoginNeeded());
  const stored = session.provider_token;
  if (!force && typeof stored === "string" && stored !== "" && Number(session.provider_token_expires_at) > Date.now() + TOKEN_MARGIN) {
    return stored;
  }
  if (!pendingDriveTokenRequest) {
    const request = requestDriveToken().finally(() => {
      if (pendingDriveTokenRequest === request) pendingDriveTokenRequest = null;
    });
    pendingDriveTokenRequest = request;
  }
  return pendingDriveTokenRequest;
}

/** After a disconnection no later caller joins a request still in flight. */
export function forgetDriveTokenRequest(): void {
  pendingDriveTokenRequest = null;
}

/** Drive refused a request; `status` is its HTTP status. */
export class DriveRequestError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

export interface DriveRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: BodyInit;
  /** The largest answer body taken. */
  limit?: BodyLimit;
}

interface DriveError {
  error?: { message?: unknown; errors?: { reason?: unknown }[] };
}

/** One Drive request with the account's token; a refused token is dropped and replaced once. */
export async function driveFetch(url: string, request: DriveRequest = {}): Promise<Response> {
  for (let attempt = 1; ; attempt += 1) {
    const token = await getDriveToken(attempt > 1);
    const headers: Record<string, string> = {};
    for (const [name, value] of Object.entries(request.headers ?? {})) {
      if (name.toLowerCase() !== "authorization") headers[name] = value;
    }
    headers.Authorization = `Bearer ${token}`;
    const response = await limitedFetch(url, { method: request.method ?? "GET", headers, body: request.body }, request.limit);
    if (response.status === 401 && attempt === 1) {
      const session = loadCloudSession();
      if (session) {
        const withoutToken: Record<string, unknown> = { ...session };
        delete withoutToken.provider_token;
        delete withoutToken.provider_token_expires_at;
        storeCloudSession(withoutToken);
      }
      continue;
    }
    if (response.ok) return response;
    let reply: DriveError | null = null;
    try {
      reply = (await response.json()) as DriveError | null;
    } catch {
      reply = null;
    }
    const message = reply?.error?.message;
    const reason = reply?.error?.errors?.[0]?.reason;
    throw new DriveRequestError(
      texts.driveRequestFailed(
        typeof message === "string" && message !== "" ? message : `HTTP ${response.status}`,
        texts.driveRemedy(response.status, typeof reason === "string" ? reason : ""),
      ),
      response.status,
    );
  }
}
