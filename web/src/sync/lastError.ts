// The text of the last failed synchronisation, cleared by the next success.
import { readQueue } from "../store/queue";
import { readText } from "../store/storage";
import { texts } from "../texts";

export const LAST_ERROR_KEY = "plumquill-sync-last-error-v1";

export const lastSyncError = (): string => readText(LAST_ERROR_KEY);

/** Why the synchronisation just asked for did not succeed: offline it does not run at all
 *  (and records nothing), else its failure. */
export const syncFailureReason = (): string => (navigator.onLine ? lastSyncError() : texts.boardOffline());

/** The last failure while changes still wait for the synchronisation ("" when none does):
 *  what the status lines go on showing until a synchronisation succeeds. */
export function pendingSyncFailure(): string {
  return readQueue().length > 0 ? lastSyncError() : "";
}

export function storeSyncError(text: string): void {
  localStorage.setItem(LAST_ERROR_KEY, text);
}

export function clearSyncError(): void {
  localStorage.removeItem(LAST_ERROR_KEY);
}
