// `main` at start-up: the store takes in the newest native local backup. A backup whose page
// state is ahead of local storage (a crash came before local storage reached disk) is the
// page of a later moment: its notes, categories, queue, dirty flag and login are taken as
// they are. A backup without page state (an earlier version's) fills an empty store, and a
// store that lacks some of its notes, or holds them at an earlier revision, takes those in
// (`mergeBackupNotes`). A backup that does not fit into local storage is set aside beside
// the backups, where no later save prunes it.
import { invokeCommand } from "../shell";
import { adoptCategories } from "./adoptCategories";
import { scheduleLocalBackup } from "./backup";
import { CATEGORIES_KEY, type CategoryConfig } from "./categories";
import { mergeBackupNotes } from "./mergeBackup";
import { broadcastLocalNotes, notesText, readNotes, storeNotesText, type NoteRecord } from "./notes";
import { backupPageState, stateRevision, takePageState, type PageState } from "./pageState";
import { queueOperation } from "./queue";
import { sameJson } from "./sameJson";

/** A backup whose notes did not fit into the store. */
export interface UnfittedBackup {
  count: number;
  /** Where it was set aside, or null when that failed too (it then stays in the rotation). */
  path: string | null;
}

export interface LocalRestore {
  /** The store took notes from the backup. */
  restored: boolean;
  /** The category list taken from the backup, when there was none yet or the backup is ahead. */
  categories: CategoryConfig[] | null;
  unfitted: UnfittedBackup | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object";
const nothing = (unfitted: UnfittedBackup | null = null): LocalRestore => ({ restored: false, categories: null, unfitted });

/** The notes the store takes from the backup, or null when it takes none. */
function notesToTake(notes: NoteRecord[], backupNotes: unknown[], state: PageState | null, ahead: boolean): unknown[] | null {
  if (ahead) return sameJson(backupNotes, notes) ? null : backupNotes;
  if (notes.length === 0) return backupNotes.length > 0 ? backupNotes : null;
  // Local storage has seen every change the backup holds.
  if (state) return null;
  return mergeBackupNotes(notes, backupNotes);
}

export async function restoreFromLocalBackup(): Promise<LocalRestore> {
  const notes = readNotes();
  const backup = await invokeCommand<unknown>("load_local_backup").catch(() => null);
  const backupNotes = isObject(backup) && Array.isArray(backup.notes) ? backup.notes : [];
  const state = isObject(backup) ? backupPageState(backup.pageState) : null;
  const ahead = state !== null && state.revision > stateRevision();
  const taken = notesToTake(notes, backupNotes, state, ahead);
  if (taken) {
    try {
      storeNotesText(notesText(taken), state?.storeRevision);
    } catch {
      const path = await invokeCommand<string>("set_aside_local_backup", { payload: backup }).catch(() => null);
      return nothing({ count: backupNotes.length, path: typeof path === "string" ? path : null });
    }
  }
  if (ahead) takePageState({ ...state, queue: state.queue.map(queueOperation).filter((operation) => operation !== null) });
  const categories =
    isObject(backup) && Array.isArray(backup.categories) && (ahead || (taken && localStorage.getItem(CATEGORIES_KEY) === null))
      ? await adoptCategories(backup.categories)
      : null;
  if (!taken) {
    if (notes.length > 0) scheduleLocalBackup(notes);
    return { restored: false, categories, unfitted: null };
  }
  scheduleLocalBackup(taken);
  await broadcastLocalNotes(taken as NoteRecord[]).catch(() => undefined);
  return { restored: true, categories, unfitted: null };
}
