// What the cloud merge reads and writes on this computer: the store and its markers (purged
// ids, the category dirty flag), the merge's base, the migration backup, and writing a merge
// into the page.
import { invokeCommand } from "../../shell";
import { adoptCategories } from "../../store/adoptCategories";
import { notePageStateChange } from "../../store/backup";
import { loadCategories, type CategoryConfig } from "../../store/categories";
import { readNotes, writeNotes } from "../../store/notes";
import { CATEGORY_DIRTY_KEY, CLOUD_BASE_KEY } from "../../store/pageState";
import { queuedNoteIds } from "../../store/queue";
import { nowIso, readJson, singleByteText } from "../../store/storage";
import { readPurgedIds } from "../../store/trash";
import type { LocalSide, MergeBase, MergeResult } from "./merge";
import { isRecord, normalizeCategories } from "./snapshot";
import { loadCloudSession } from "./session";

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

/** The account the stored login belongs to ("" when the login names none). */
export function sessionAccount(): string {
  const id = loadCloudSession()?.user?.id;
  return typeof id === "string" ? id : "";
}

const isFingerprints = (value: unknown): value is Record<string, string> =>
  isRecord(value) && Object.values(value).every((entry) => typeof entry === "string");

/** The base as stored, whichever account it is of; null when there is none or it is damaged. */
export function storedMergeBase(): MergeBase | null {
  let base: unknown;
  try {
    base = readJson(CLOUD_BASE_KEY);
  } catch {
    return null;
  }
  if (!isRecord(base) || typeof base.account !== "string" || !isFingerprints(base.notes) || !isFingerprints(base.kept)) return null;
  const categories = Array.isArray(base.categories) ? normalizeCategories(base.categories) : null;
  return { account: base.account, notes: base.notes, kept: base.kept, categories };
}

/**
 * Once the data file this computer took its notes from is gone, nothing it took from it says
 * what another file lacks: the account stays, and the next merge takes every note here as
 * Drive never had it.
 */
export function forgetMergeBaseNotes(): void {
  const base = storedMergeBase();
  if (!base) return;
  localStorage.setItem(CLOUD_BASE_KEY, JSON.stringify({ account: base.account, notes: {}, kept: {}, categories: null }));
  notePageStateChange();
}

/** The account this computer last synchronised with ("" when none). */
export const lastSyncedAccount = (): string => storedMergeBase()?.account ?? "";

/** The store, its queued and purged ids, the dirty flag, the categories and the base of the
 *  signed-in account, now. */
export function readLocalSide(): LocalSide {
  const base = storedMergeBase();
  return {
    notes: readNotes(),
    queuedIds: queuedNoteIds(),
    purgedIds: new Set(readPurgedIds()),
    categoriesDirty: categoriesDirty(),
    categories: loadCategories(),
    base: base && base.account === sessionAccount() ? base : null,
  };
}

/**
 * Writes a merge's notes (trash included) into the store, adopts its categories and keeps its
 * base, which the next backup carries; resolves with the category list as adopted.
 */
export async function applyMerge(merge: MergeResult): Promise<CategoryConfig[]> {
  writeNotes(merge.notes);
  const adopted = await adoptCategories(normalizeCategories(merge.snapshot.categories));
  try {
    // About 150 characters a note, all Latin-1: held one byte a character, not two.
    localStorage.setItem(CLOUD_BASE_KEY, singleByteText(JSON.stringify({ account: sessionAccount(), ...merge.base })));
    notePageStateChange();
  } catch {
    // A full storage keeps the previous base: an older base costs at most a conflict copy.
  }
  return adopted;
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
