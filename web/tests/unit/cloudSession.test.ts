// The login, the backend client and the server lock against the backend stand-in.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage } from "./memoryStorage";
import { backend, register, signIn, startStandins, stopStandins } from "./cloudStandins";
import { backupPayloads, invokeCommand } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("@plumquill/build-settings", async () => (await import("./cloudStandins")).buildSettings);

const { CLOUD_SESSION_KEY, loadCloudSession, refreshCloudSession, storeCloudSession } = await import("../../src/sync/cloud/session");
const { callDriveFunction, callRpc } = await import("../../src/sync/cloud/backend");
const { getDriveToken } = await import("../../src/sync/cloud/driveAccess");
const { withServerSyncLock } = await import("../../src/sync/cloud/serverLock");

beforeAll(startStandins);
afterAll(stopStandins);

let storage: ReturnType<typeof installStorage>;
beforeEach(async () => {
  storage = installStorage();
  await backend.reset();
});
afterEach(() => vi.restoreAllMocks());

const stored = (): Record<string, any> => JSON.parse(storage.getItem(CLOUD_SESSION_KEY) ?? "null");

/** A stored login of a fresh sign-in, its Google refresh token registered. */
async function connected(): Promise<Record<string, any>> {
  const login = await signIn();
  await register(login);
  return storeCloudSession(login);
}

describe("the stored session", () => {
  it.each([
    { name: "null", text: "null" },
    { name: "not JSON", text: "{" },
    { name: "an empty access token", text: '{"access_token":""}' },
    { name: "a list", text: "[1]" },
  ])("counts $name as no login", ({ text }) => {
    storage.setItem(CLOUD_SESSION_KEY, text);
    expect(loadCloudSession()).toBeNull();
  });

  const derivations: { name: string; login: Record<string, unknown>; check: (s: Record<string, any>) => void }[] = [
    {
      name: "expires_in gives expires_at in whole seconds",
      login: { access_token: "a", expires_in: 3600 },
      check: (s) => expect(s.expires_at).toBe(1_700_003_600),
    },
    { name: "an own expires_at stays", login: { access_token: "a", expires_at: 5, expires_in: 3600 }, check: (s) => expect(s.expires_at).toBe(5) },
    { name: "neither gives no expiry", login: { access_token: "a", expires_at: 0 }, check: (s) => expect(s).not.toHaveProperty("expires_at") },
    {
      name: "a provider token expires 45 minutes after storing",
      login: { access_token: "a", provider_token: "g" },
      check: (s) => expect(s.provider_token_expires_at).toBe(1_700_000_000_900 + 2_700_000),
    },
    {
      name: "no provider token gives no provider expiry",
      login: { access_token: "a", provider_token: "" },
      check: (s) => expect(s).not.toHaveProperty("provider_token_expires_at"),
    },
    { name: "undefined values are left out", login: { access_token: "a", gone: undefined, kept: 1 }, check: (s) => expect(Object.keys(s)).toEqual(["access_token", "kept"]) },
  ];
  it.each(derivations)("$name", ({ login, check }) => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_900);
    storeCloudSession(login);
    check(stored());
  });
});

describe("refreshing the login", () => {
  it("overlays the reply on the login and keeps the old expires_at when the reply has none", async () => {
    const login = await connected();
    await backend.script("token-refresh", { json: { access_token: "fresh", refresh_token: "next", expires_in: 10 } });
    const refreshed = await refreshCloudSession(login as never);
    expect(refreshed.access_token).toBe("fresh");
    expect(refreshed.expires_at).toBe(login.expires_at);
    expect(stored().user.email).toBe("tester@example.com");
    expect(JSON.parse((await backend.requests("token-refresh"))[0].body)).toEqual({ refresh_token: login.refresh_token });
  });

  it("has the new refresh token in a local backup before it resolves: the old one is used up", async () => {
    const login = await connected();
    invokeCommand.mockClear();
    const refreshed = await refreshCloudSession(login as never);
    const backedUp = invokeCommand.mock.calls
      .filter(([name]) => name === "save_local_backup")
      .map(([, args]) => (args?.payload as { pageState: { cloudSession: { refresh_token: string } } }).pageState.cloudSession.refresh_token);
    expect(backedUp).toEqual([refreshed.refresh_token]);
    expect(refreshed.refresh_token).not.toBe(login.refresh_token);
  });

  const refusals: { name: string; reply: unknown; error: string; kept: boolean }[] = [
    { name: "a msg naming the refresh token in capitals", reply: { status: 400, json: { msg: "REFRESH TOKEN revoked" } }, error: "계정 연결이 만료되었습니다. Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요.", kept: false },
    { name: "an error_description of another kind", reply: { status: 400, json: { error_description: "rate limited" } }, error: "rate limited", kept: true },
    { name: "no msg and no description", reply: { status: 500, json: {} }, error: "로그인 갱신에 실패했습니다.", kept: true },
  ];
  it.each(refusals)("refused with $name", async ({ reply, error, kept }) => {
    const login = await connected();
    await backend.script("token-refresh", reply);
    await expect(refreshCloudSession(login as never)).rejects.toThrow(error);
    expect(loadCloudSession() !== null).toBe(kept);
  });

  it.each([
    { name: "disconnected stays disconnected", meanwhile: (): void => storage.removeItem(CLOUD_SESSION_KEY), kept: null },
    {
      name: "connected again keeps the newer login",
      meanwhile: (): void => void storeCloudSession({ access_token: "newer", refresh_token: "newer-refresh" }),
      kept: "newer",
    },
  ])("a login $name while its refresh was on its way", async ({ meanwhile, kept }) => {
    const login = await connected();
    await backend.script("token-refresh", { hold: "refresh" });
    const outcome = refreshCloudSession(login as never).then(
      (session) => session.access_token,
      (error: Error) => error.message,
    );
    await vi.waitFor(async () => expect(await backend.requests("token-refresh")).toHaveLength(1));
    meanwhile();
    await backend.release("refresh");
    expect(await outcome).toBe(kept ?? "Google 계정 연결이 필요합니다.");
    expect(loadCloudSession()?.access_token ?? null).toBe(kept);
  });

  it.each([
    { status: 200, error: "로그인 갱신에 실패했습니다." },
    { status: 502, error: "로그인 갱신에 실패했습니다. · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요." },
  ])("fails for a reply with status $status that is not JSON, and keeps the login", async ({ status, error }) => {
    const login = await connected();
    await backend.script("token-refresh", { status, body: "<html><body>Bad Gateway</body></html>" });
    await expect(refreshCloudSession(login as never)).rejects.toThrow(new Error(error));
    expect(loadCloudSession()).not.toBeNull();
  });

  it("asks to reconnect, without a request, when the login has no refresh token", async () => {
    await expect(refreshCloudSession({ access_token: "a" })).rejects.toThrow("Google 계정을 다시 연결해야 합니다.");
    expect(await backend.requests("token-refresh")).toHaveLength(0);
  });

  it("shares one refresh between the callers of a window", async () => {
    const login = await connected();
    const [first, second] = await Promise.all([refreshCloudSession(login as never), refreshCloudSession(login as never)]);
    expect(second.access_token).toBe(first.access_token);
    expect(await backend.requests("token-refresh")).toHaveLength(1);
  });

  it("goes on with another window's refresh instead of dropping the login", async () => {
    const login = await connected();
    // Another window refreshed first: the stand-in rotated the refresh token, and the stored
    // login is that window's.
    const otherWindow = await refreshCloudSession({ ...login } as never);
    expect(stored().refresh_token).toBe(otherWindow.refresh_token);
    const ours = await refreshCloudSession(login as never);
    expect(ours.access_token).toBe(otherWindow.access_token);
    expect(loadCloudSession()).not.toBeNull();
  });
});

describe("the backend's function", () => {
  it("sends the action first, with the bearer token and the key", async () => {
    const login = await connected();
    await callDriveFunction("attachmentTicket", { bytes: 12 });
    const [request] = await backend.requests("function-attachmentTicket");
    expect(request.body).toBe('{"action":"attachmentTicket","bytes":12}');
    expect(request.headers.authorization).toBe(`Bearer ${login.access_token}`);
    expect(request.headers.apikey).toBe("test-publishable-key");
  });

  const DOWN = "서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.";
  const failures: { name: string; reply: unknown; error: string; action?: string }[] = [
    { name: "200 with success false", reply: { status: 200, json: { success: false, error: "no ticket" } }, error: "mutationTicket 요청 실패 (200) · no ticket" },
    { name: "a message in place of an error", reply: { status: 409, json: { message: "busy" } }, error: "mutationTicket 요청 실패 (409) · busy" },
    { name: "a short body that is not JSON", reply: { status: 500, body: "upstream timeout" }, error: `mutationTicket 요청 실패 (500) · upstream timeout · ${DOWN}` },
    { name: "a body of 300 characters", reply: { status: 502, body: "x".repeat(300) }, error: `mutationTicket 요청 실패 (502) · ${DOWN}` },
    {
      name: "a proxy's page of markup",
      reply: { status: 502, body: "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>" },
      error: `mutationTicket 요청 실패 (502) · ${DOWN}`,
    },
    { name: "an empty body", reply: { status: 503, body: "" }, error: `mutationTicket 요청 실패 (503) · ${DOWN}` },
    {
      name: "a daily limit",
      reply: { status: 429, json: { success: false, error: "daily mutation limit reached" } },
      error: "mutationTicket 요청 실패 (429) · daily mutation limit reached · 사용 한도를 넘었습니다. 잠시 후 다시 동기화해 주세요.",
    },
    {
      name: "driveAccess with a raw body, which is never shown",
      action: "driveAccess",
      reply: { status: 500, body: '{"token": "ya29.secret"' },
      error: `driveAccess 요청 실패 (500) · ${DOWN}`,
    },
  ];
  it.each(failures)("fails at once for $name", async ({ reply, error, action = "mutationTicket" }) => {
    await connected();
    await backend.script(`function-${action}`, reply);
    const failure = await callDriveFunction(action).catch((caught: Error) => caught.message);
    expect(failure).toBe(error);
    expect(await backend.requests(`function-${action}`)).toHaveLength(1);
  });

  it("refreshes once after a 401 and repeats the request once", async () => {
    await connected();
    await backend.script("function-mutationTicket", { status: 401, json: { message: "Invalid JWT" } });
    await backend.script("function-mutationTicket", { status: 401, json: { message: "Invalid JWT" } });
    await expect(callDriveFunction("mutationTicket")).rejects.toThrow(
      "mutationTicket 요청 실패 (401) · Invalid JWT · Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요.",
    );
    expect(await backend.requests("function-mutationTicket")).toHaveLength(2);
    expect(await backend.requests("token-refresh")).toHaveLength(1);
  });

  it("carries on with the refreshed login after an expired access token", async () => {
    const login = await connected();
    await backend.expireAccess();
    await callDriveFunction("mutationTicket");
    expect(loadCloudSession()!.access_token).not.toBe(login.access_token);
  });

  it("refreshes first when less than a minute is left", async () => {
    const login = await connected();
    storeCloudSession({ ...login, expires_at: Math.floor(Date.now() / 1000) + 30 });
    await callDriveFunction("mutationTicket");
    const [ticket] = await backend.requests("function-mutationTicket");
    expect(ticket.headers.authorization).toBe(`Bearer ${loadCloudSession()!.access_token}`);
    expect(await backend.requests("token-refresh")).toHaveLength(1);
  });

  it("needs a login", async () => {
    await expect(callDriveFunction("mutationTicket")).rejects.toThrow("Google 계정 연결이 필요합니다.");
    await expect(callRpc("x", {})).rejects.toThrow("Google 계정 연결이 필요합니다.");
  });

  it.each([
    { reply: { status: 400, json: { message: "invalid lock parameters" } }, error: "invalid lock parameters" },
    {
      reply: { status: 500, body: "" },
      error: "plumquill_client_release_sync_lock 요청 실패 (500) · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.",
    },
  ])("a procedure fails with $error", async ({ reply, error }) => {
    await connected();
    await backend.script("rpc-release", reply);
    await expect(callRpc("plumquill_client_release_sync_lock", { p_lock_id: "a" })).rejects.toThrow(error);
  });
});

describe("the Drive token", () => {
  it("is asked for once by concurrent callers and reused while it is fresh", async () => {
    const { provider_token: _signInToken, ...login } = await connected();
    storeCloudSession(login);
    const tokens = await Promise.all([getDriveToken(), getDriveToken(), getDriveToken(true)]);
    expect(new Set(tokens).size).toBe(1);
    expect(await getDriveToken()).toBe(tokens[0]);
    expect(await backend.requests("function-driveAccess")).toHaveLength(1);
    expect(stored().provider_token).toBe(tokens[0]);
  });

  it("is stored with 45 minutes of life when the reply gives no expiry", async () => {
    await connected();
    await backend.script("function-driveAccess", { json: { success: true, data: { accessToken: "ya29.x" } } });
    const before = Date.now();
    await getDriveToken(true);
    expect(stored().provider_token_expires_at).toBeGreaterThanOrEqual(before + 2_700_000);
  });

  it("is not stored when the login was removed while it was asked for", async () => {
    await connected();
    await backend.script("function-driveAccess", { hold: "access" });
    const asked = getDriveToken(true);
    await vi.waitFor(async () => expect(await backend.requests("function-driveAccess")).toHaveLength(1));
    storage.removeItem(CLOUD_SESSION_KEY);
    await backend.release("access");
    await expect(asked).rejects.toThrow("Google 계정 연결이 변경되어 Drive 요청을 중단했습니다.");
    expect(loadCloudSession()).toBeNull();
  });

  it("is stored for the login its own call refreshed", async () => {
    const login = await connected();
    storeCloudSession({ ...login, expires_at: Math.floor(Date.now() / 1000) + 30 });
    const token = await getDriveToken(true);
    expect(stored().provider_token).toBe(token);
    expect(stored().access_token).not.toBe(login.access_token);
  });

  it("fails without an access token in the data", async () => {
    await connected();
    await backend.script("function-driveAccess", { json: { success: true, data: { expiresAt: 1 } } });
    await expect(getDriveToken(true)).rejects.toThrow("Google Drive 접근 정보를 받지 못했습니다.");
  });
});

describe("the server sync lock", () => {
  /** Page time runs `offset` ms ahead of the real clock. */
  function shiftedClock(): { advance(ms: number): void } {
    let offset = 0;
    const real = Date.now.bind(Date);
    vi.spyOn(Date, "now").mockImplementation(() => real() + offset);
    return { advance: (ms) => (offset += ms) };
  }

  it("runs the step while held and releases it afterwards with the same id", async () => {
    await connected();
    const result = await withServerSyncLock(async () => (await backend.state()).lock?.lockId);
    const [acquire] = await backend.requests("rpc-acquire");
    const [release] = await backend.requests("rpc-release");
    expect(JSON.parse(acquire.body)).toEqual({ p_lock_id: result, p_ttl_seconds: 90 });
    expect(JSON.parse(release.body)).toEqual({ p_lock_id: result });
    expect((await backend.state()).lock).toBeNull();
  });

  it("asks under the window's id, which is in a backup before the backend first hears it", async () => {
    await connected();
    invokeCommand.mockClear();
    let backedUp: unknown;
    const first = await withServerSyncLock(async () => {
      backedUp = backupPayloads().at(-1)?.pageState.syncLockIds;
      return (await backend.state()).lock?.lockId;
    });
    expect(backedUp).toEqual({ main: first });
    invokeCommand.mockClear();
    // The window's next page asks under the same id, and needs no backup for it.
    expect(await withServerSyncLock(async () => (await backend.state()).lock?.lockId)).toBe(first);
    expect(backupPayloads()).toEqual([]);
  });

  it("gives up, running nothing and releasing nothing, when another device holds it for 15 s", async () => {
    await connected();
    await backend.lock({ hold: true });
    const clock = shiftedClock();
    const started = Date.now();
    const step = vi.fn(async () => undefined);
    // Each poll moves the page's clock on by 4 s, so the wait ends after a few polls.
    const acquires = backend.requests("rpc-acquire");
    const wait = withServerSyncLock(step).catch((error: Error) => error.message);
    const poll = setInterval(() => clock.advance(1000), 50);
    const outcome = await wait;
    clearInterval(poll);
    await acquires;
    expect(outcome).toBe("다른 기기에서 동기화 중입니다. 잠시 후 다시 시도해 주세요.");
    expect(Date.now() - started).toBeGreaterThanOrEqual(15_000);
    expect(step).not.toHaveBeenCalled();
    expect(await backend.requests("rpc-release")).toHaveLength(0);
  });

  it("takes the lock once the other device lets go", async () => {
    await connected();
    await backend.lock({ hold: true });
    setTimeout(() => void backend.lock({ release: true }), 600);
    await expect(withServerSyncLock(async () => "ran")).resolves.toBe("ran");
    expect((await backend.requests("rpc-acquire")).length).toBeGreaterThan(1);
  });

  it("releases after a failing step and passes the step's error on", async () => {
    await connected();
    await expect(
      withServerSyncLock(async () => {
        throw new Error("step failed");
      }),
    ).rejects.toThrow("step failed");
    expect(await backend.requests("rpc-release")).toHaveLength(1);
    expect((await backend.state()).lock).toBeNull();
  });

  it("warns and keeps the step's result when the release fails", async () => {
    await connected();
    await backend.script("rpc-release", { status: 500, json: { message: "down" } });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await expect(withServerSyncLock(async () => 7)).resolves.toBe(7);
    expect(warn).toHaveBeenCalledWith("PlumQuill sync lock release failed", expect.any(Error));
  });

  it("ends the wait at once when the acquire fails", async () => {
    await connected();
    await backend.script("rpc-acquire", { status: 500, json: { message: "database down" } });
    await expect(withServerSyncLock(async () => 1)).rejects.toThrow("database down");
    expect(await backend.requests("rpc-release")).toHaveLength(0);
  });

  it("refuses to write more than 60 s after the grant", async () => {
    await connected();
    const clock = shiftedClock();
    const outcome = await withServerSyncLock(async (lock) => {
      lock.beforeWrite(); // in time
      clock.advance(60_001);
      lock.beforeWrite();
    }).catch((error: Error) => error.constructor.name);
    expect(outcome).toBe("ServerLockLapsed");
    expect(await backend.requests("rpc-release")).toHaveLength(1);
  });
});
