// The text of the last failed synchronisation, cleared by the next success, and what the
// status lines go on showing about the synchronisation.
import { readNotes } from "../store/notes";
import { readSetAside } from "../store/pageState";
import { readQueue } from "../store/queue";
import { readText } from "../store/storage";
import { texts } from "../texts";

export const LAST_ERROR_KEY = "plumquill-sync-last-error-v1";

export const lastSyncError = (): string => readText(LAST_ERROR_KEY);

/** Why the synchronisation just asked for did not succeed: offline it does not run at all
 *  (and records nothing), else its failure. */
export const syncFailureReason = (): string => (navigator.onLine ? lastSyncError() : texts.boardOffline());

/** The last failure while changes still wait for the synchronisation ("" when none does):
 *  what the status lines go on showing until a synchronisation succeeds. `queued` is how
 *  many wait, when the caller has counted them. */
export function pendingSyncFailure(queued = readQueue().length): string {
  return queued > 0 ? lastSyncError() : "";
}

export function storeSyncError(text: string): void {
  localStorage.setItem(LAST_ERROR_KEY, text);
}

export function clearSyncError(): void {
  localStorage.removeItem(LAST_ERROR_KEY);
}

/** What the windows say while changes the service refused for good are set aside, "" when
 *  none is (a note purged since takes its change with it). */
export function setAsideNotice(): string {
  const changes = readSetAside();
  if (changes.length === 0) return "";
  const stored = new Set(readNotes().map((note) => note.id));
  const kept = changes.filter((change) => stored.has(change.noteId));
  if (kept.length === 0) return "";
  const latest = kept[kept.length - 1];
  return texts.changeSetAside(latest.content, kept.length, latest.error);
}
