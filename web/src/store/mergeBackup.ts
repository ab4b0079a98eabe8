// Taking a backup's notes into the store at start-up: what the store lacks is added, what
// the backup holds in a later state is advanced, and nothing the store holds is dropped.
// A crash can leave the backup file ahead of local storage, which reaches disk later.
import type { NoteRecord } from "./notes";

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object";

const revisionOf = (note: Record<string, unknown>): number => {
  const revision = Number(note.revision);
  return Number.isFinite(revision) ? revision : 0;
};

/** Whether the backup's copy of a note is later than the store's: a higher revision, or
 *  the same revision changed later. */
function isLater(backup: Record<string, unknown>, stored: NoteRecord): boolean {
  const difference = revisionOf(backup) - revisionOf(stored);
  if (difference !== 0) return difference > 0;
  return String(backup.updatedAt ?? "") > String(stored.updatedAt ?? "");
}

/** The store with the backup's notes taken in, or null when the store holds every one of
 *  them already in the same or a later state. Notes new to the store go in front, in the
 *  backup's order, as new notes are stored; advanced notes keep their place. */
export function mergeBackupNotes(store: NoteRecord[], backup: unknown[]): NoteRecord[] | null {
  const index = new Map(store.map((note, position) => [note.id, position]));
  const merged = [...store];
  const added: NoteRecord[] = [];
  for (const note of backup) {
    if (!isObject(note) || typeof note.id !== "string") continue;
    const position = index.get(note.id);
    if (position === undefined) {
      index.set(note.id, -1);
      added.push(note as NoteRecord);
    } else if (position >= 0 && isLater(note, merged[position])) {
      merged[position] = note as NoteRecord;
    }
  }
  const advanced = merged.some((note, position) => note !== store[position]);
  return added.length > 0 || advanced ? [...added, ...merged] : null;
}
