// What every local change of a note sets (the time of the change and the next revision), and
// how a change reaches the store, the queue and the backup.
import { scheduleLocalBackup, writePendingBackup } from "./backup";
import { readNotes, storeNotesText, STORE_KEY, writeNotes, type NoteRecord } from "./notes";
import { enqueueOperations, type QueueOperation } from "./queue";
import { nowIso } from "./storage";

export interface ChangeStamp {
  updatedAt: string;
  revision: number;
}

/** The old revision read as a number (0 when it is none) plus one, and the time now. */
export function changeStamp(note: Pick<NoteRecord, "revision">, updatedAt: string = nowIso()): ChangeStamp {
  const revision = Number(note.revision);
  return { updatedAt, revision: (Number.isFinite(revision) ? revision : 0) + 1 };
}

/** The stored note of an id, read afresh. */
export function storedNote(id: string): NoteRecord | undefined {
  return readNotes().find((note) => note.id === id);
}

/** One change of the notes: the store and the queue take it together or not at all. When the
 *  queue cannot take the operations (a full store) the notes are put back and the failure,
 *  in the store's words for a full one, goes to the caller. */
export function storeChange(notes: readonly NoteRecord[], operations: readonly QueueOperation[]): void {
  const before = localStorage.getItem(STORE_KEY);
  writeNotes([...notes]);
  try {
    enqueueOperations(operations);
  } catch (error) {
    try {
      storeNotesText(before ?? "[]");
      scheduleLocalBackup();
    } catch {
      // the notes that did fit stay; the next change of the queue carries them
    }
    throw error;
  }
}

/** A change the user made (a save, a delete, a move): stored as one step, then its backup
 *  written at once, as local storage reaches disk only a moment later. Rejects with the
 *  backup's failure; the change is stored and queued then, and the next backup carries it. */
export async function saveChange(notes: readonly NoteRecord[], operations: readonly QueueOperation[]): Promise<void> {
  storeChange(notes, operations);
  await writePendingBackup();
}

/** The notes with `note` in the place of the stored note of its id, or in front when there is
 *  none (an edit of a note that left the store meanwhile keeps the user's text). */
export function withNote(notes: readonly NoteRecord[], note: NoteRecord): NoteRecord[] {
  const index = notes.findIndex((stored) => stored.id === note.id);
  return index < 0 ? [note, ...notes] : notes.map((stored, at) => (at === index ? note : stored));
}
