// `main` at start-up: the store takes in the newest native local backup. An empty store
// takes its notes as they are; a store that lacks some of them, or holds them at an earlier
// revision, takes those in (`mergeBackupNotes`). A backup that does not fit into local
// storage is set aside beside the backups, where no later save prunes it.
import { invokeCommand } from "../shell";
import { adoptCategories } from "./adoptCategories";
import { scheduleLocalBackup } from "./backup";
import { CATEGORIES_KEY, type CategoryConfig } from "./categories";
import { mergeBackupNotes } from "./mergeBackup";
import { broadcastLocalNotes, readNotes, storeNotesText, type NoteRecord } from "./notes";

/** A backup whose notes did not fit into the store. */
export interface UnfittedBackup {
  count: number;
  /** Where it was set aside, or null when that failed too (it then stays in the rotation). */
  path: string | null;
}

export interface LocalRestore {
  /** The store took notes from the backup. */
  restored: boolean;
  /** The category list taken from the backup, when there was none yet. */
  categories: CategoryConfig[] | null;
  unfitted: UnfittedBackup | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object";
const nothing = (unfitted: UnfittedBackup | null = null): LocalRestore => ({ restored: false, categories: null, unfitted });

export async function restoreFromLocalBackup(): Promise<LocalRestore> {
  const notes = readNotes();
  const backup = await invokeCommand<unknown>("load_local_backup").catch(() => null);
  const backupNotes = isObject(backup) && Array.isArray(backup.notes) ? backup.notes : [];
  const merged = notes.length === 0 ? (backupNotes.length > 0 ? backupNotes : null) : mergeBackupNotes(notes, backupNotes);
  if (!merged) {
    if (notes.length > 0) scheduleLocalBackup(notes);
    return nothing();
  }
  try {
    storeNotesText(JSON.stringify(merged));
  } catch {
    const path = await invokeCommand<string>("set_aside_local_backup", { payload: backup }).catch(() => null);
    return nothing({ count: backupNotes.length, path: typeof path === "string" ? path : null });
  }
  const categories =
    localStorage.getItem(CATEGORIES_KEY) === null && isObject(backup) && Array.isArray(backup.categories)
      ? await adoptCategories(backup.categories)
      : null;
  scheduleLocalBackup(merged);
  await broadcastLocalNotes(merged as NoteRecord[]).catch(() => undefined);
  return { restored: true, categories, unfitted: null };
}
