// The account's own steps: signing in and out, a pass the user asks for, and `main`'s answer
// to the sync button of the board and post-it windows.
import { invokeCommand, openExternalUrl } from "../../shell";
import { readNotes } from "../../store/notes";
import { nowIso } from "../../store/storage";
import { texts } from "../../texts";
import { answerBoard, boardSyncFailure, type BoardSyncResult } from "../boardAnswer";
import { lastSyncError, syncFailureReason } from "../lastError";
import { callDriveFunction } from "./backend";
import { runCloudSync } from "./cloudSync";
import { forgetDriveTokenRequest } from "./driveAccess";
import { lastSyncedAccount, saveMigrationBackup } from "./localState";
import { loadCloudSession, removeCloudSession, storeCloudSession } from "./session";

const INTERACTIVE = { waitForLease: true, interactive: true };

/** The e-mail of a login's account, when it names one and it is another account than the one
 *  this computer synchronised with last while it holds notes; else null. */
function otherAccount(login: Record<string, unknown>): string | null {
  const user = (login.user ?? {}) as { id?: unknown; email?: unknown };
  const last = lastSyncedAccount();
  if (last === "" || typeof user.id !== "string" || user.id === last || readNotes().length === 0) return null;
  return typeof user.email === "string" ? user.email : "";
}

/** Signs in through the browser, keeps a copy of the notes and merges them into the account;
 *  for another account than the one this computer synchronised with last, only when
 *  `mergeInto` (given its e-mail) says so, else it resolves false and keeps nothing. Rejects
 *  with the failure (a login stored on the way stays). */
export async function signIn(mergeInto: (email: string) => Promise<boolean>): Promise<boolean> {
  const { url } = await invokeCommand<{ url: string }>("cloud_begin_login");
  await openExternalUrl(url);
  const { provider_refresh_token: providerRefreshToken, ...login } = await invokeCommand<Record<string, unknown>>("cloud_finish_login");
  const email = otherAccount(login);
  if (email !== null && !(await mergeInto(email))) return false;
  // The Google refresh token goes to the backend, which keeps it; it is never stored here.
  storeCloudSession(login);
  if (providerRefreshToken) await callDriveFunction("register", { providerRefreshToken });
  await saveMigrationBackup();
  if (!(await runCloudSync(INTERACTIVE))) throw new Error(texts.connectMergeFailed(syncFailureReason()));
  return true;
}

/** Forgets the login on this computer; the notes, the queue and the Drive caches stay. */
export function signOut(): void {
  removeCloudSession();
  forgetDriveTokenRequest();
}

/** The user's "sync now": a copy of the notes first (without it no pass runs, and this
 *  rejects), then `passStarts`, then a pass; resolves with whether the pass succeeded. */
export async function syncNow(passStarts: () => void): Promise<boolean> {
  await saveMigrationBackup();
  passStarts();
  return runCloudSync(INTERACTIVE);
}

async function boardSyncResult(requestId: string): Promise<BoardSyncResult> {
  if (!loadCloudSession()) return boardSyncFailure(requestId, texts.boardConnectFirst());
  if (!navigator.onLine) return boardSyncFailure(requestId, texts.boardOffline());
  if (!(await runCloudSync(INTERACTIVE))) return boardSyncFailure(requestId, lastSyncError() || texts.boardNotSynced());
  return { requestId, success: true, message: texts.boardSynced(), finishedAt: nowIso(), notes: readNotes() };
}

/** `main` answers a board or post-it window's sync request with "sync-board-result". */
export const answerBoardSyncRequest = (requestId: string): Promise<void> => answerBoard(requestId, boardSyncResult);
