// The backend's function and database procedures, called with the account's bearer token:
// refreshed first when it has less than a minute left, and once more after a 401.
import { BACKEND_KEY, BACKEND_URL } from "@plumquill/build-settings";
import { texts } from "../../texts";
import { limitedFetch } from "./request";
import { expiresSoon, loadCloudSession, refreshCloudSession, type CloudSession } from "./session";
import { showUsageWarning } from "./usage";

const FUNCTION_PATH = "/functions/v1/plumquill-drive";
const RAW_DETAIL_LIMIT = 300;

interface BackendReply {
  status: number;
  ok: boolean;
  text: string;
  /** The access token the answered request carried. */
  accessToken: string;
}

async function currentLogin(): Promise<CloudSession> {
  const session = loadCloudSession();
  if (!session) throw new Error(texts.cloudLoginNeeded());
  return expiresSoon(session) ? refreshCloudSession(session) : session;
}

/** One authorised POST; a 401 refreshes the login it used and tries once more. */
async function authorisedPost(path: string, body: unknown): Promise<BackendReply> {
  for (let attempt = 1; ; attempt += 1) {
    const login = await currentLogin();
    const response = await limitedFetch(`${BACKEND_URL}${path}`, {
      method: "POST",
      headers: { apikey: BACKEND_KEY, Authorization: `Bearer ${login.access_token}`, "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    if (response.status === 401 && attempt === 1) {
      await refreshCloudSession(login);
      continue;
    }
    return { status: response.status, ok: response.ok, text: await response.text(), accessToken: login.access_token };
  }
}

function parsed(text: string): unknown {
  if (text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

/** The backend answered and refused: `status` is its HTTP status (200 for a reply without
 *  success). */
export class BackendRefusal extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

// A page of markup (a proxy's error page) says nothing a user can read.
const readableRaw = (text: string): boolean => text !== "" && text.length < RAW_DETAIL_LIMIT && !/^\s*</.test(text);

export interface FunctionResult {
  data: unknown;
  /** The access token of the login the successful call used. */
  accessToken: string;
}

/**
 * Calls one action of the backend's function. The raw body of a failed `driveAccess` is never
 * shown: it may carry what a token request answers.
 */
export async function callFunction(action: string, fields: Record<string, unknown> = {}): Promise<FunctionResult> {
  const reply = await authorisedPost(FUNCTION_PATH, { action, ...fields });
  const value = parsed(reply.text);
  const body = (value !== null && typeof value === "object" ? value : {}) as Record<string, unknown>;
  if (!reply.ok || body.success !== true) {
    const raw = action !== "driveAccess" && readableRaw(reply.text) ? reply.text : "";
    const detail = [body.error, body.message].find(nonEmptyText) ?? raw;
    throw new BackendRefusal(texts.cloudFunctionFailed(action, reply.status, detail), reply.status);
  }
  showUsageWarning(body.usage);
  return { data: body.data, accessToken: reply.accessToken };
}

export async function callDriveFunction(action: string, fields: Record<string, unknown> = {}): Promise<unknown> {
  return (await callFunction(action, fields)).data;
}

/** Calls a database procedure; its JSON answer, or null for an empty or unreadable one. */
export async function callRpc(name: string, params: Record<string, unknown>): Promise<unknown> {
  const reply = await authorisedPost(`/rest/v1/rpc/${name}`, params);
  const value = parsed(reply.text) ?? null;
  if (!reply.ok) {
    const message = (value as { message?: unknown } | null)?.message;
    throw new BackendRefusal(texts.cloudProcedureFailed(name, reply.status, nonEmptyText(message) ? message : ""), reply.status);
  }
  return value;
}
