// `main` at start-up: an empty store takes the newest native local backup.
import { emitEvent, invokeCommand } from "../shell";
import { adoptCategories } from "./adoptCategories";
import { scheduleLocalBackup } from "./backup";
import { CATEGORIES_KEY, type CategoryConfig } from "./categories";
import { readNotes, storeNotesText } from "./notes";

export interface LocalRestore {
  /** The store took the backup's notes. */
  restored: boolean;
  /** The category list taken from the backup, when there was none yet. */
  categories: CategoryConfig[] | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object";

export async function restoreFromLocalBackup(): Promise<LocalRestore> {
  const notes = readNotes();
  if (notes.length > 0) {
    scheduleLocalBackup(notes);
    return { restored: false, categories: null };
  }
  const backup = await invokeCommand<unknown>("load_local_backup").catch(() => null);
  if (!isObject(backup) || !Array.isArray(backup.notes) || backup.notes.length === 0) {
    return { restored: false, categories: null };
  }
  const restoredNotes = backup.notes;
  storeNotesText(JSON.stringify(restoredNotes));
  const categories =
    localStorage.getItem(CATEGORIES_KEY) === null && Array.isArray(backup.categories)
      ? await adoptCategories(backup.categories)
      : null;
  scheduleLocalBackup(restoredNotes);
  await emitEvent("notes-local-changed", { notes: restoredNotes }).catch(() => undefined);
  return { restored: true, categories };
}
