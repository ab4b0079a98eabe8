// The native local backup: the notes, the category list and the page state, written a moment
// after the last change so a burst of writes leaves one file, or at once for a save the user
// asked for. What goes in is read when the file is written, so one backup is always one
// moment of the page: a queue never stands beside notes of another moment.
import { invokeCommand } from "../shell";
import { LOCAL_BACKUP_DELAY } from "../constants";
import { loadCategories, type CategoryConfig } from "./categories";
import { moveStateRevision, readPageState, storeRevision, STORE_KEY, type PageState } from "./pageState";
import { nowIso, readJson } from "./storage";
import { fromStoredForm, isObject } from "./noteRecord";

export interface LocalBackupPayload {
  schemaVersion: 1;
  savedAt: string;
  notes: unknown[];
  categories: CategoryConfig[];
  pageState: PageState;
}

interface PendingBackup {
  savedAt: string;
  /** The notes as last written here, at `storeRevision`; null to read the store. */
  notes: unknown[] | null;
  storeRevision: number;
}

let backupTimer: ReturnType<typeof setTimeout> | undefined;
let pending: PendingBackup | undefined;

/** The payload of this moment, or null when the store cannot be read: a backup of no notes
 *  would outrank the good ones. */
function payloadNow(backup: PendingBackup): LocalBackupPayload | null {
  const pageState = readPageState();
  let notes = backup.notes;
  if (notes === null || backup.storeRevision !== pageState.storeRevision) {
    // No store is no notes; a store that does not read is not. A backup holds whole notes.
    const stored = localStorage.getItem(STORE_KEY) === null ? [] : readJson(STORE_KEY);
    if (!Array.isArray(stored)) return null;
    notes = stored.filter(isObject).map(fromStoredForm);
  }
  return { schemaVersion: 1, savedAt: backup.savedAt, notes, categories: loadCategories(), pageState };
}

/** Schedules a backup 250 ms from now, of `notes` as just written (by default the store). */
export function scheduleLocalBackup(notes: unknown[] | null = null): void {
  clearTimeout(backupTimer);
  const revision = storeRevision();
  const kept = notes ?? (pending?.storeRevision === revision ? pending.notes : null);
  pending = { savedAt: nowIso(), notes: kept, storeRevision: revision };
  backupTimer = setTimeout(() => void writePendingBackup().catch(() => undefined), LOCAL_BACKUP_DELAY);
}

/** A change of what the page must not lose beside the notes: moves the state revision and
 *  schedules a backup that carries it. */
export function notePageStateChange(): void {
  moveStateRevision();
  scheduleLocalBackup();
}

/** Writes the pending backup now; resolves once the native side has it on disk and rejects
 *  with the native error text when it could not be written. Local storage reaches disk only
 *  some hundred milliseconds after a write, so a save the user sees as done must not wait. */
export async function writePendingBackup(): Promise<void> {
  const backup = pending;
  if (!backup) return;
  clearTimeout(backupTimer);
  backupTimer = undefined;
  pending = undefined;
  const payload = payloadNow(backup);
  if (payload) await invokeCommand("save_local_backup", { payload });
}
