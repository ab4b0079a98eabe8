// The user's handles on the account: connect, sync now and disconnect in the settings panel,
// and `main`'s answer to the sync button of the board and post-it windows.
import { currentWindow, emitEvent, invokeCommand, openExternalUrl } from "../../shell";
import { translate } from "../../i18n/locale";
import { readNotes } from "../../store/notes";
import { nowIso } from "../../store/storage";
import { texts } from "../../texts";
import { lastSyncError } from "../lastError";
import { callDriveFunction } from "./backend";
import { runCloudSync } from "./cloudSync";
import { forgetDriveTokenRequest } from "./driveAccess";
import { saveMigrationBackup } from "./localState";
import { loadCloudSession, removeCloudSession, renderCloudAccount, storeCloudSession } from "./session";

const INTERACTIVE = { waitForLease: true, interactive: true };

function element<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

/** A native command's text as it is; a page error as its kind and message. */
function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

export async function connectGoogleAccount(): Promise<void> {
  const button = element<HTMLButtonElement>("cloudConnectButton");
  if (button) button.disabled = true;
  renderCloudAccount(texts.connectWaiting());
  try {
    const { url } = await invokeCommand<{ url: string }>("cloud_begin_login");
    await openExternalUrl(url);
    const { provider_refresh_token: providerRefreshToken, ...login } = await invokeCommand<Record<string, unknown>>("cloud_finish_login");
    // The Google refresh token goes to the backend, which keeps it; it is never stored here.
    storeCloudSession(login);
    if (providerRefreshToken) await callDriveFunction("register", { providerRefreshToken });
    await saveMigrationBackup();
    if (!(await runCloudSync(INTERACTIVE))) throw new Error(texts.connectMergeFailed());
    renderCloudAccount(texts.connectDoneLine());
    const status = element("statusText");
    if (status) status.textContent = texts.connectDoneStatus();
  } catch (error) {
    renderCloudAccount(texts.connectFailed(failureText(error)));
  } finally {
    if (button) button.disabled = false;
  }
}

export function disconnectGoogleAccount(): void {
  removeCloudSession();
  forgetDriveTokenRequest();
  renderCloudAccount(texts.disconnected());
}

export async function syncNowFromSettings(): Promise<void> {
  const button = element<HTMLButtonElement>("cloudSyncNowButton");
  if (button) {
    button.blur();
    button.disabled = true;
    button.textContent = translate("desktop.syncing");
  }
  try {
    await saveMigrationBackup();
    renderCloudAccount(texts.syncNowRunning());
    const synced = await runCloudSync(INTERACTIVE);
    renderCloudAccount(synced ? texts.syncNowDone() : texts.syncNowFailed(lastSyncError()));
  } catch (error) {
    // Without its copy of the notes the synchronisation does not run.
    renderCloudAccount(texts.syncNowNotRun(failureText(error)));
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = texts.syncNowLabel();
    }
  }
}

interface BoardSyncResult {
  requestId: string;
  success: boolean;
  message: string;
  finishedAt: string;
  notes?: unknown[];
}

async function boardSyncResult(requestId: string): Promise<BoardSyncResult> {
  const failed = (message: string): BoardSyncResult => ({ requestId, success: false, message, finishedAt: nowIso() });
  if (!loadCloudSession()) return failed(texts.boardConnectFirst());
  if (!navigator.onLine) return failed(texts.boardOffline());
  if (!(await runCloudSync(INTERACTIVE))) return failed(lastSyncError() || texts.boardNotSynced());
  return { requestId, success: true, message: texts.boardSynced(), finishedAt: nowIso(), notes: readNotes() };
}

/** `main` answers a board or post-it window's sync request with "sync-board-result". */
export async function answerBoardSyncRequest(requestId: string): Promise<void> {
  if (currentWindow() !== "main") return;
  await emitEvent("sync-board-result", await boardSyncResult(requestId)).catch(() => undefined);
}

/** The viewer's account box: its buttons run the controls; the line shows the login. */
export function wireAccountControls(): void {
  element("cloudConnectButton")?.addEventListener("click", () => void connectGoogleAccount());
  element("cloudSyncNowButton")?.addEventListener("click", () => void syncNowFromSettings());
  element("cloudLogoutButton")?.addEventListener("click", disconnectGoogleAccount);
  renderCloudAccount();
}
