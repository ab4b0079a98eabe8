// The account controls and `main`'s answer to the board, against the stand-ins; the sign-in
// commands answer as the native side does once the browser came back.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installStorage } from "./memoryStorage";
import { emitEvent, invokeCommand, openExternalUrl, setWindowLabel } from "./shellMock";
import { backend, drive, inWindow, leaveWindow, register, signIn, startStandins, stopStandins } from "./cloudStandins";

vi.mock("../../src/shell", () => import("./shellMock"));
vi.mock("@plumquill/build-settings", async () => (await import("./cloudStandins")).buildSettings);

const { writeNotes, readNotes } = await import("../../src/store/notes");
const { newOperation, readQueue, writeQueue } = await import("../../src/store/queue");
const { LOCALE_KEY, loadLocale } = await import("../../src/i18n/locale");
const { CLOUD_SESSION_KEY, loadCloudSession, storeCloudSession } = await import("../../src/sync/cloud/session");
const { LAST_ERROR_KEY } = await import("../../src/sync/lastError");
const { MIGRATION_BACKUP_KEY, lastSyncedAccount } = await import("../../src/sync/cloud/localState");
const { CLOUD_BASE_KEY } = await import("../../src/store/pageState");
const { driveFileKey } = await import("../../src/sync/cloud/dataFile");
const controls = { ...(await import("../../src/views/settings/accountBox")), ...(await import("../../src/sync/cloud/account")) };
const { drawSyncReports } = await import("../../src/views/syncReports");

/** The settings panel's account box and the status line, as plain objects. */
interface FakeElement {
  textContent: string;
  hidden: boolean;
  disabled: boolean;
  blur(): void;
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
  click(): void;
}
let elements: Record<string, FakeElement>;
function installDocument(): void {
  const make = (hidden = false): FakeElement => {
    const listeners = new Set<() => void>();
    return {
      textContent: "",
      hidden,
      disabled: false,
      blur: () => undefined,
      addEventListener: (_type, listener) => listeners.add(listener),
      removeEventListener: (_type, listener) => listeners.delete(listener),
      click: () => [...listeners].forEach((listener) => listener()),
    };
  };
  elements = {
    cloudAccountStatus: make(),
    cloudConnectButton: make(),
    cloudSyncNowButton: make(true),
    cloudLogoutButton: make(true),
    cloudOtherAccountQuestion: make(true),
    cloudOtherAccountMerge: make(),
    cloudOtherAccountCancel: make(),
    statusText: make(),
    viewerStatus: make(),
  };
  vi.stubGlobal("document", { getElementById: (id: string) => elements[id] ?? null });
}

const NATIVE_PORT_TAKEN = "로그인 창이 이미 열려 있습니다. 기존 로그인 창을 닫고 다시 시도하세요.";

/** The sign-in commands as the native side answers them after the browser came back. */
function signInCommands(finish: () => Promise<unknown>): void {
  invokeCommand.mockImplementation(async (name: string) => {
    if (name === "cloud_begin_login") return { url: "http://127.0.0.1:9/auth/v1/authorize?x=1" };
    if (name === "cloud_finish_login") return finish();
    return null;
  });
}

beforeAll(startStandins);
afterAll(stopStandins);

let storage: ReturnType<typeof installStorage>;
beforeEach(async () => {
  storage = installStorage();
  inWindow("viewer");
  installDocument();
  drawSyncReports();
  loadLocale();
  await Promise.all([backend.reset(), drive.reset()]);
});
afterEach(() => {
  leaveWindow();
  invokeCommand.mockReset();
  openExternalUrl.mockClear();
});

const note = (id: string) => ({ id, content: id, category: "미분류", archived: false, revision: 1, updatedAt: "2024-05-01T10:00:00.000Z", imageIds: [], imageRefs: [] });

function accountShown(): { line: string; connect: string; syncNow: boolean; logout: boolean } {
  return {
    line: elements.cloudAccountStatus.textContent,
    connect: elements.cloudConnectButton.textContent,
    syncNow: !elements.cloudSyncNowButton.hidden,
    logout: !elements.cloudLogoutButton.hidden,
  };
}

describe("connecting an account", () => {
  it("signs in, registers, keeps a copy of the notes and merges them into Drive", async () => {
    writeNotes([note("here before")]);
    writeQueue([...readQueue(), newOperation("create", "here before")]);
    signInCommands(signIn);
    const signInAnswer = invokeCommand.getMockImplementation()!;
    // The login is stored first; the copy of the notes follows, before any pass.
    let copied: { payload: { notes: { id: string }[] } } | undefined;
    let loginWhenCopied: unknown = null;
    let passesWhenCopied = -1;
    invokeCommand.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
      if (name !== "save_migration_backup") return signInAnswer(name, args);
      copied = args as typeof copied;
      loginWhenCopied = loadCloudSession();
      passesWhenCopied = (await drive.requests()).length;
      return "/home/u/.tovan-ril/recovery/migration-backup.json";
    });
    const storing = vi.spyOn(storage, "setItem");
    await controls.connectGoogleAccount();
    expect(loginWhenCopied).not.toBeNull();
    expect(passesWhenCopied).toBe(0);
    expect(copied!.payload.notes.map((n) => n.id)).toEqual(["here before"]);
    expect(storing.mock.calls.some(([key]) => key === MIGRATION_BACKUP_KEY)).toBe(false);

    expect(openExternalUrl).toHaveBeenCalledWith("http://127.0.0.1:9/auth/v1/authorize?x=1");
    const [registration] = await backend.requests("function-register");
    expect(JSON.parse(registration.body).providerRefreshToken).toMatch(/^google-refresh-/);
    const sessionWrites = storing.mock.calls.filter(([key]) => key === CLOUD_SESSION_KEY).map(([, value]) => value);
    expect(sessionWrites.length).toBeGreaterThan(0);
    for (const written of sessionWrites) expect(written).not.toContain("provider_refresh_token");
    const [file] = await drive.files();
    expect(JSON.parse(file.content).notes.map((n: { id: string }) => n.id)).toEqual(["here before"]);
    expect(accountShown()).toEqual({ line: "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.", connect: "계정 다시 연결", syncNow: true, logout: true });
    expect(elements.statusText.textContent).toBe("Google 계정 연결 및 메모 합치기가 완료됐습니다.");
    expect(elements.cloudConnectButton.disabled).toBe(false);
  });

  it("shows the native text when the loopback port is taken, and stores no login", async () => {
    invokeCommand.mockImplementation(async (name: string) => {
      if (name === "cloud_begin_login") throw NATIVE_PORT_TAKEN;
      return null;
    });
    await controls.connectGoogleAccount();
    expect(accountShown().line).toBe(`연결 실패 · ${NATIVE_PORT_TAKEN}`);
    expect(loadCloudSession()).toBeNull();
    expect(elements.cloudConnectButton.disabled).toBe(false);
  });

  it("sends no register without a Google refresh token, and keeps the login when the first sync fails", async () => {
    signInCommands(async () => {
      const { provider_refresh_token: _dropped, provider_token: _token, ...reply } = await signIn();
      return reply;
    });
    await controls.connectGoogleAccount();
    expect(await backend.requests("function-register")).toHaveLength(0);
    const failure = "driveAccess 요청 실패 (400) · Google Drive access is not registered for this account";
    expect(accountShown()).toEqual({
      line: `연결 실패 · 계정은 연결됐지만 기존 PC 메모를 합치지 못했습니다. 지금 동기화를 눌러 다시 합쳐 주세요. · ${failure}`,
      connect: "계정 다시 연결",
      syncNow: true,
      logout: true,
    });
    expect(storage.getItem(LAST_ERROR_KEY)).toBe(failure);
  });

  it("says why the first merge did not run when the computer is offline", async () => {
    signInCommands(async () => {
      const login = await signIn();
      vi.stubGlobal("navigator", { onLine: false });
      return login;
    });
    await controls.connectGoogleAccount();
    expect(accountShown().line).toBe("연결 실패 · 계정은 연결됐지만 기존 PC 메모를 합치지 못했습니다. 지금 동기화를 눌러 다시 합쳐 주세요. · 인터넷 연결을 확인해 주세요.");
  });
});

describe("connecting another account than the one this computer synchronised with last", () => {
  const LAST = "00000000-0000-4000-8000-00000000000a";
  beforeEach(() => {
    storage.setItem(CLOUD_BASE_KEY, JSON.stringify({ account: LAST, notes: { "here before": "x" }, kept: {}, categories: null }));
    writeNotes([note("here before")]);
    signInCommands(signIn);
  });

  it.each([
    { answer: "cloudOtherAccountMerge", merged: true },
    { answer: "cloudOtherAccountCancel", merged: false },
  ])("asks with the account's e-mail first, and merges only when told to ($answer)", async ({ answer, merged }) => {
    const connecting = controls.connectGoogleAccount();
    await vi.waitFor(() => expect(elements.cloudOtherAccountQuestion.hidden).toBe(false));
    expect(elements.cloudAccountStatus.textContent).toBe(
      "이 컴퓨터는 마지막으로 다른 Google 계정과 동기화했습니다. 이 컴퓨터의 메모를 tester@example.com 계정에 합칠까요?",
    );
    expect(loadCloudSession()).toBeNull();
    elements[answer].click();
    await connecting;
    expect(elements.cloudOtherAccountQuestion.hidden).toBe(true);
    expect(readNotes().map((n) => n.id)).toEqual(["here before"]);
    if (merged) {
      expect(accountShown().line).toBe("Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.");
      expect(JSON.parse((await drive.files())[0].content).notes.map((n: { id: string }) => n.id)).toEqual(["here before"]);
      expect(lastSyncedAccount()).toBe("00000000-0000-4000-8000-000000000001");
    } else {
      expect(accountShown()).toEqual({ line: "연결하지 않았습니다. 이 컴퓨터의 메모는 그대로 있습니다.", connect: "Google 계정 연결", syncNow: false, logout: false });
      expect(await drive.files()).toEqual([]);
      expect(await backend.requests("function-register")).toHaveLength(0);
      expect(lastSyncedAccount()).toBe(LAST);
    }
    expect(elements.cloudConnectButton.disabled).toBe(false);
  });

  it("asks nothing when reconnecting the account it synchronised with, and loses nothing written meanwhile", async () => {
    storage.removeItem(CLOUD_BASE_KEY);
    await controls.connectGoogleAccount();
    controls.disconnectGoogleAccount();
    writeNotes([...readNotes(), note("written while disconnected")]);
    await controls.connectGoogleAccount();
    expect(elements.cloudOtherAccountQuestion.hidden).toBe(true);
    expect(accountShown().line).toBe("Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.");
    const onDrive = JSON.parse((await drive.files()).find((f: { name: string }) => f.name === "plumquill-data.json").content);
    expect(onDrive.notes.map((n: { id: string }) => n.id)).toEqual(["here before", "written while disconnected"]);
    expect(readNotes().map((n) => n.id)).toEqual(["here before", "written while disconnected"]);
  });
});

describe("the connected account", () => {
  beforeEach(async () => {
    const login = await signIn();
    await register(login);
    storeCloudSession(login);
  });

  it("disconnects on this computer only, leaving notes, queue and Drive caches", async () => {
    writeNotes([note("a")]);
    writeQueue([...readQueue(), newOperation("create", "a")]);
    storage.setItem(driveFileKey(), "cachedFileId1");
    const before = (await backend.requests()).length;
    controls.disconnectGoogleAccount();
    expect(loadCloudSession()).toBeNull();
    expect(accountShown()).toEqual({ line: "이 기기에서 계정 연결을 해제했습니다.", connect: "Google 계정 연결", syncNow: false, logout: false });
    expect(readNotes()).toHaveLength(1);
    expect(readQueue()).toHaveLength(1);
    expect(storage.getItem("plumquill-cloud-drive-file-v1:00000000-0000-4000-8000-000000000001")).toBe("cachedFileId1");
    expect(await backend.requests()).toHaveLength(before);
  });

  it("syncs now, labelled in the interface language while it runs and in Korean after", async () => {
    storage.setItem(LOCALE_KEY, "en");
    loadLocale();
    const labels: string[] = [];
    invokeCommand.mockImplementation(async () => {
      labels.push(elements.cloudSyncNowButton.textContent);
      return null;
    });
    await controls.syncNowFromSettings();
    expect(labels[0]).toBe("Syncing");
    expect(elements.cloudSyncNowButton.textContent).toBe("지금 동기화");
    expect(elements.cloudSyncNowButton.disabled).toBe(false);
    expect(accountShown().line).toBe("동기화를 완료했습니다.");
  });

  it("shows a failed sync with the last error", async () => {
    await backend.script("function-driveAccess", { status: 503, json: { success: false, error: "down" } });
    storeCloudSession({ ...loadCloudSession()!, provider_token: "" });
    await controls.syncNowFromSettings();
    expect(accountShown().line).toBe("동기화에 실패했습니다. PC 메모 백업은 이 컴퓨터에 보관되어 있습니다. · driveAccess 요청 실패 (503) · down · 서버가 잠시 응답하지 못하고 있습니다. 잠시 후 다시 동기화해 주세요.");
  });
});

describe("a copy of the notes that cannot be written", () => {
  const DISK_FULL = "No space left on device (os error 28)";

  it.each([
    { button: "connect", press: () => controls.connectGoogleAccount(), line: `연결 실패 · ${DISK_FULL}` },
    { button: "sync now", press: () => controls.syncNowFromSettings(), line: `PC 메모 백업을 저장하지 못해 동기화하지 않았습니다 · ${DISK_FULL}` },
  ])("ends $button on the account line, the login kept and no pass run", async ({ button, press, line }) => {
    writeNotes([note("here before")]);
    if (button === "sync now") {
      const login = await signIn();
      await register(login);
      storeCloudSession(login);
    }
    signInCommands(signIn);
    const signInAnswer = invokeCommand.getMockImplementation()!;
    invokeCommand.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
      if (name === "save_migration_backup") throw DISK_FULL;
      return signInAnswer(name, args);
    });
    await press();
    expect(accountShown()).toMatchObject({ line, connect: "계정 다시 연결", syncNow: true });
    expect(await drive.requests()).toEqual([]);
    expect(elements.cloudConnectButton.disabled || elements.cloudSyncNowButton.disabled).toBe(false);
  });
});

describe("main's answer to a board's sync request", () => {
  const answers = () => emitEvent.mock.calls.filter(([name]) => name === "sync-board-result").map(([, payload]) => payload as Record<string, unknown>);

  beforeEach(() => setWindowLabel("main"));

  it.each([
    { name: "without a login, even with the script service set", online: true, connected: false, message: "먼저 Google 계정을 연결해 주세요." },
    { name: "offline", online: false, connected: true, message: "인터넷 연결을 확인해 주세요." },
  ])("fails at once $name", async ({ online, connected, message }) => {
    storage.setItem("plumquill-web-app-url", "https://script.google.com/macros/s/x/exec");
    storage.setItem("plumquill-api-token", "t".repeat(32));
    if (connected) storeCloudSession({ access_token: "a" });
    vi.stubGlobal("navigator", { onLine: online });
    await controls.answerBoardSyncRequest("r1");
    const [answer] = answers();
    expect(Object.keys(answer)).toEqual(["requestId", "success", "message", "finishedAt"]);
    expect(answer).toMatchObject({ requestId: "r1", success: false, message });
  });

  it("answers a pass's success with the whole store", async () => {
    const login = await signIn();
    await register(login);
    storeCloudSession(login);
    writeNotes([note("a")]);
    await controls.answerBoardSyncRequest("r2");
    const [answer] = answers();
    expect(Object.keys(answer)).toEqual(["requestId", "success", "message", "finishedAt", "notes"]);
    expect(answer).toMatchObject({ requestId: "r2", success: true, message: "PC와 모바일 메모를 동기화했습니다." });
    expect(answer.notes).toEqual(readNotes());
  });

  it("answers two boards asking at once from one pass, each with its own id", async () => {
    const login = await signIn();
    await register(login);
    storeCloudSession(login);
    writeNotes([note("a")]);
    writeQueue([...readQueue(), newOperation("create", "a")]);
    await Promise.all([controls.answerBoardSyncRequest("first"), controls.answerBoardSyncRequest("second")]);
    const ids = answers().map((answer) => `${answer.requestId}:${answer.success}`);
    expect(ids.sort()).toEqual(["first:true", "second:true"]);
    expect(await backend.requests("function-mutationTicket")).toHaveLength(1);
  });

  it("answers a failed pass with the last error", async () => {
    storeCloudSession({ access_token: "not-a-token", refresh_token: "x" });
    writeNotes([note("a")]);
    writeQueue([...readQueue(), newOperation("create", "a")]);
    await controls.answerBoardSyncRequest("r3");
    expect(answers()[0]).toMatchObject({ requestId: "r3", success: false, message: "계정 연결이 만료되었습니다. Ctrl+Alt+M의 ⚙에서 계정을 다시 연결해 주세요." });
  });

  it("is left to main", async () => {
    setWindowLabel("board");
    await controls.answerBoardSyncRequest("r4");
    expect(answers()).toEqual([]);
  });
});
