// The native local backup: the notes and the category list, written a moment after the last
// change so a burst of writes leaves one file, or at once for a save the user asked for.
import { invokeCommand } from "../shell";
import { LOCAL_BACKUP_DELAY } from "../constants";
import { loadCategories, type CategoryConfig } from "./categories";
import { nowIso } from "./storage";

export interface LocalBackupPayload {
  schemaVersion: 1;
  savedAt: string;
  notes: unknown[];
  categories: CategoryConfig[];
}

let backupTimer: ReturnType<typeof setTimeout> | undefined;
let pendingPayload: LocalBackupPayload | undefined;

function saveBackup(payload: LocalBackupPayload): Promise<void> {
  return invokeCommand("save_local_backup", { payload }).then(
    () => undefined,
    () => undefined,
  );
}

export function scheduleLocalBackup(notes: unknown[]): void {
  clearTimeout(backupTimer);
  const payload: LocalBackupPayload = {
    schemaVersion: 1,
    savedAt: nowIso(),
    notes,
    categories: loadCategories(),
  };
  pendingPayload = payload;
  backupTimer = setTimeout(() => {
    backupTimer = undefined;
    pendingPayload = undefined;
    void saveBackup(payload);
  }, LOCAL_BACKUP_DELAY);
}

/** Writes the pending backup now and resolves once the native side has it on disk (or
 *  failed, which is ignored as for every backup). Local storage reaches disk only some
 *  hundred milliseconds after a write, so a save the user sees as done must not wait. */
export async function writePendingBackup(): Promise<void> {
  const payload = pendingPayload;
  if (!payload) return;
  clearTimeout(backupTimer);
  backupTimer = undefined;
  pendingPayload = undefined;
  await saveBackup(payload);
}
