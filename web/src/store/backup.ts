// The native local backup: the notes and the category list, written a moment after the last
// change so a burst of writes leaves one file.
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

export function scheduleLocalBackup(notes: unknown[]): void {
  clearTimeout(backupTimer);
  const payload: LocalBackupPayload = {
    schemaVersion: 1,
    savedAt: nowIso(),
    notes,
    categories: loadCategories(),
  };
  backupTimer = setTimeout(() => {
    backupTimer = undefined;
    invokeCommand("save_local_backup", { payload }).catch(() => undefined);
  }, LOCAL_BACKUP_DELAY);
}
