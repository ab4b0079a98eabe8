// The cloud backend and Google Drive stand-ins (tests/standins/) on loopback ports, started
// once per test file, with the page's build settings pointed at them and helpers that sign
// in the way the native side does.
import { spawn, type ChildProcess } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { fileURLToPath } from "node:url";
import { vi } from "vitest";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { emitEvent, setWindowLabel } from "./shellMock";

const STANDINS = fileURLToPath(new URL("../../../tests/standins/", import.meta.url));
export const BACKEND_KEY = "test-publishable-key";

const running: { backend?: string; drive?: string; children: ChildProcess[] } = { children: [] };

/** The page's request limits in milliseconds, for a test to shorten. */
export const requestLimits = { total: 300_000, stall: 120_000 };

/** What the page's build-settings module answers while the stand-ins run. */
export const buildSettings = {
  get REQUEST_LIMIT_MS(): number {
    return requestLimits.total;
  },
  get STALL_LIMIT_MS(): number {
    return requestLimits.stall;
  },
  get BACKEND_URL(): string {
    return running.backend ?? "http://127.0.0.1:9";
  },
  BACKEND_KEY,
  CALLBACK_URL: "http://127.0.0.1:9/desktop-callback/",
  get DRIVE_API_URL(): string {
    return running.drive ?? "http://127.0.0.1:9";
  },
};

function start(script: string, args: string[] = []): Promise<string> {
  const child = spawn("node", [STANDINS + script, ...args], { stdio: ["pipe", "pipe", "inherit"] });
  running.children.push(child);
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    child.stdout!.once("data", (line) => resolve(`http://127.0.0.1:${JSON.parse(String(line)).port}`));
  });
}

export async function startStandins(): Promise<void> {
  [running.backend, running.drive] = await Promise.all([start("backend.mjs", ["--key", BACKEND_KEY]), start("drive.mjs")]);
}

export function stopStandins(): void {
  for (const child of running.children) child.stdin?.end();
  running.children = [];
}

async function control(origin: string | undefined, method: string, path: string, body?: unknown): Promise<any> {
  const response = await fetch(`${origin}/__standin/${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`stand-in control ${path}: ${response.status} ${await response.text()}`);
  return response.json();
}

export const backend = {
  reset: () => control(running.backend, "POST", "reset", {}),
  script: (route: string, reply: unknown) => control(running.backend, "POST", "script", { route, reply }),
  release: (name: string) => control(running.backend, "POST", "release", { name }),
  lock: (body: unknown) => control(running.backend, "POST", "lock", body),
  state: () => control(running.backend, "GET", "state"),
  limits: (body: unknown) => control(running.backend, "POST", "limits", body),
  expireAccess: () => control(running.backend, "POST", "expire-access", {}),
  requests: async (route?: string): Promise<any[]> => {
    const all: any[] = await control(running.backend, "GET", "requests");
    return route === undefined ? all : all.filter((request) => request.route === route);
  },
};

export const drive = {
  reset: () => control(running.drive, "POST", "reset", {}),
  rules: (...rules: unknown[]) => control(running.drive, "POST", "rules", { rules }),
  release: (name: string) => control(running.drive, "POST", "release", { name }),
  held: (): Promise<string[]> => control(running.drive, "GET", "held"),
  files: (): Promise<any[]> => control(running.drive, "GET", "files"),
  create: (name: string, content: unknown, createdTime?: string) => control(running.drive, "POST", "files", { name, content, createdTime }),
  write: (id: string, content: unknown) => control(running.drive, "PUT", `files/${encodeURIComponent(id)}`, { content }),
  remove: (id: string) => control(running.drive, "DELETE", `files/${encodeURIComponent(id)}`),
  requests: async (route?: string): Promise<any[]> => {
    const all: any[] = await control(running.drive, "GET", "requests");
    return route === undefined ? all : all.filter((request) => request.route === route);
  },
};

/** The backend's token reply of a browser sign-in, as `cloud_finish_login` hands it over. */
export async function signIn(): Promise<Record<string, any>> {
  const verifier = randomBytes(32).toString("base64url");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const authorize = new URL(`${running.backend}/auth/v1/authorize`);
  for (const [key, value] of Object.entries({
    provider: "google",
    redirect_to: buildSettings.CALLBACK_URL,
    code_challenge: challenge,
    code_challenge_method: "s256",
    scopes: "https://www.googleapis.com/auth/drive.appdata",
    access_type: "offline",
    prompt: "consent",
  })) {
    authorize.searchParams.set(key, value);
  }
  const redirect = await fetch(authorize, { redirect: "manual" });
  const code = new URL(redirect.headers.get("location")!).searchParams.get("code");
  const token = await fetch(`${running.backend}/auth/v1/token?grant_type=pkce`, {
    method: "POST",
    headers: { apikey: BACKEND_KEY, "Content-Type": "application/json" },
    body: JSON.stringify({ auth_code: code, code_verifier: verifier }),
  });
  return token.json();
}

/** Registers the sign-in's Google refresh token, as the account connection does. */
export async function register(login: Record<string, any>): Promise<void> {
  const response = await fetch(`${running.backend}/functions/v1/plumquill-drive`, {
    method: "POST",
    headers: { apikey: BACKEND_KEY, Authorization: `Bearer ${login.access_token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ action: "register", providerRefreshToken: login.provider_refresh_token }),
  });
  if (!response.ok) throw new Error(`register failed: ${await response.text()}`);
}

/** Fresh storage and stand-ins, with a signed-in login registered and stored: where a pass starts. */
export async function signedIn(): Promise<MemoryStorage> {
  const storage = installStorage();
  await Promise.all([backend.reset(), drive.reset()]);
  const login = await signIn();
  await register(login);
  const { storeCloudSession } = await import("../../src/sync/cloud/session");
  storeCloudSession(login);
  return storage;
}

/** The page as the window `label`, online, the warnings of failing passes kept quiet. */
export function inWindow(label: string): void {
  setWindowLabel(label);
  vi.stubGlobal("navigator", { onLine: true });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
}

/** Undoes `inWindow` and forgets the events the page sent. */
export function leaveWindow(): void {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  emitEvent.mockClear();
}
