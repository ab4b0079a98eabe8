// What the cloud merge reads and writes on this computer: the store and its markers (purged
// ids, the category dirty flag), the migration backup, and writing a snapshot into the page.
import { invokeCommand } from "../../shell";
import { adoptCategories } from "../../store/adoptCategories";
import { notePageStateChange } from "../../store/backup";
import { loadCategories, type CategoryConfig } from "../../store/categories";
import { readNotes, writeNotes } from "../../store/notes";
import { CATEGORY_DIRTY_KEY } from "../../store/pageState";
import { queuedNoteIds } from "../../store/queue";
import { nowIso } from "../../store/storage";
import { readPurgedIds } from "../../store/trash";
import type { LocalSide } from "./merge";
import { normalizeCategories, type DriveSnapshot } from "./snapshot";

export { CATEGORY_DIRTY_KEY };
// Where earlier versions kept the migration backup.
export const MIGRATION_BACKUP_KEY = "plumquill-cloud-migration-backup-v1";

export const categoriesDirty = (): boolean => localStorage.getItem(CATEGORY_DIRTY_KEY) === "1";

/** Marks the local categories as changed for the next cloud pass, or clears the mark. */
export function markCategoriesDirty(dirty: boolean): void {
  if (dirty) localStorage.setItem(CATEGORY_DIRTY_KEY, "1");
  else localStorage.removeItem(CATEGORY_DIRTY_KEY);
  notePageStateChange();
}

/** The store, its queued and purged ids, the dirty flag and the categories, now. */
export function readLocalSide(): LocalSide {
  return {
    notes: readNotes(),
    queuedIds: queuedNoteIds(),
    purgedIds: new Set(readPurgedIds()),
    categoriesDirty: categoriesDirty(),
    categories: loadCategories(),
  };
}

/**
 * Writes a snapshot's notes (trash included) into the store and adopts its categories;
 * resolves with the category list as adopted.
 */
export async function applySnapshot(snapshot: DriveSnapshot): Promise<CategoryConfig[]> {
  writeNotes([...snapshot.notes, ...snapshot.trash]);
  return adoptCategories(normalizeCategories(snapshot.categories));
}

/**
 * A plain copy of the notes, taken before a synchronisation can change them. It is a file of
 * the notes folder: a second copy of the store would not fit in the local storage beside it.
 * An empty store has nothing to keep and never replaces the copy of a store that had notes.
 */
export async function saveMigrationBackup(): Promise<void> {
  const notes = readNotes();
  if (notes.length === 0) return;
  await invokeCommand("save_migration_backup", { payload: { createdAt: nowIso(), notes, categories: loadCategories() } });
  // Earlier versions kept the copy in the local storage, where it takes room from the store.
  localStorage.removeItem(MIGRATION_BACKUP_KEY);
}
