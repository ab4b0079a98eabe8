// What every local change of a note sets (the time of the change and the next revision), and
// how a change reaches the store, the queue and the backup.
import { nextTurn } from "../background";
import { scheduleLocalBackup, writePendingBackup } from "./backup";
import { notesOfStore, notesText, readNotes, storeNotesText, storeRevision, STORE_KEY, writeNotes, type NoteRecord } from "./notes";
import { askForDrain, QUEUE_KEY, queueTextWith, storeQueueText, type QueueOperation } from "./queue";
import { nowIso, readJson } from "./storage";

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

/** The notes of one change and the operations it queues. */
export interface NotesChange {
  notes: NoteRecord[];
  operations: QueueOperation[];
}

/** What one change writes: the store's text and the queue's (null when it queues nothing),
 *  each beside the text it was made from. */
interface ChangeTexts {
  notes: NoteRecord[];
  store: { before: string | null; text: string };
  queue: { before: string | null; text: string } | null;
}

const changeTexts = ({ notes, operations }: NotesChange): ChangeTexts => ({
  notes,
  store: { before: localStorage.getItem(STORE_KEY), text: notesText(notes) },
  queue: queueTextWith(operations),
});

/** The store and the queue take the change together or not at all. When the queue cannot
 *  take its text (a full store) the notes are put back and the failure, in the store's words
 *  for a full one, goes to the caller. */
function storeTexts({ notes, store, queue }: ChangeTexts): void {
  writeNotes(notes, store.text);
  if (!queue) return;
  try {
    storeQueueText(queue.text);
  } catch (error) {
    try {
      storeNotesText(store.before ?? "[]");
      scheduleLocalBackup();
    } catch {
      // the notes that did fit stay; the next change of the queue carries them
    }
    throw error;
  }
  void askForDrain();
}

/** One change of the notes, stored and queued as one step (see `storeTexts`). */
export function storeChange(notes: readonly NoteRecord[], operations: readonly QueueOperation[]): void {
  storeTexts(changeTexts({ notes: [...notes], operations: [...operations] }));
}

/** A change of many notes, a step a turn so that no turn holds every window long (they all
 *  run on one thread): the store read, its notes filled in, the change made from them by
 *  `change` (null: nothing to change), the store's text, the queue's; then both stored as one
 *  step in the last turn. A store or queue that changed meanwhile has the change made again
 *  from them in that turn. Answers the notes as stored and the store revision they are at,
 *  or null when nothing changed. */
export async function storeChangeInTurns(
  change: (stored: NoteRecord[]) => NotesChange | null,
): Promise<{ notes: NoteRecord[]; revision: number } | null> {
  await nextTurn();
  const storeBefore = localStorage.getItem(STORE_KEY);
  const parsed = readJson(STORE_KEY);
  await nextTurn();
  const stored = notesOfStore(parsed);
  await nextTurn();
  let made = change(stored);
  if (!made) return null;
  await nextTurn();
  const store = { before: storeBefore, text: notesText(made.notes) };
  await nextTurn();
  const queue = queueTextWith(made.operations);
  await nextTurn();
  const unchanged = localStorage.getItem(STORE_KEY) === store.before && (!queue || localStorage.getItem(QUEUE_KEY) === queue.before);
  if (unchanged) storeTexts({ notes: made.notes, store, queue });
  else {
    made = change(readNotes());
    if (!made) return null;
    storeTexts(changeTexts(made));
  }
  return { notes: made.notes, revision: storeRevision() };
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
