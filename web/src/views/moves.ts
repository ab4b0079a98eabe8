// Moving a note to another category after a drag between post-it windows, reordering a
// post-it window's list with its handle, and placing a card dropped on the board. Each
// stores its change and queues what it changed in one step (a note's id and the fields that
// moved, never a copy of every renumbered note), and writes its backup at once.
import { context } from "../context";
import { changeStamp, storeChange, storedNote } from "../store/noteChange";
import { writePendingBackup } from "../store/backup";
import { announceMove, broadcastLocalNotes, readNotes, visibleNotes, type NoteRecord } from "../store/notes";
import { movedOnto, placedInCategory, renumbered } from "../store/order";
import { newOperation, type UpdateField } from "../store/queue";
import { currentNoteId } from "../store/renames";
import { nowIso } from "../store/storage";
import { texts } from "../texts";
import { listStatus } from "./rows/listStatus";
import { listCategory } from "./view";

/** The store with the changed notes in the places of their stored notes. */
function withChanged(changed: readonly NoteRecord[]): NoteRecord[] {
  const byId = new Map(changed.map((note) => [note.id, note]));
  return readNotes().map((note) => byId.get(note.id) ?? note);
}

/** The backup of a change the user sees done; one that fails holds nothing back, and the
 *  next backup that is written carries the change. */
const backUpChange = (): Promise<void> => writePendingBackup().catch(() => undefined);

/** Puts the dragged note into the category. The move starts from the stored note, so an
 *  edit saved while the drag ran is kept; a note that is gone meanwhile is not moved. */
export async function moveNoteToCategory(note: NoteRecord, category: string): Promise<void> {
  if (!category || note.category === category) return;
  const stored = storedNote(currentNoteId(note.id));
  if (!stored || stored.category === category) return;
  const moved = { ...stored, category, ...changeStamp(stored) };
  storeChange(withChanged([moved]), [newOperation("update", moved.id, ["category"])]);
  listStatus(texts.movedAwaitingSync(category));
  await backUpChange();
  await announceMove({
    note: { ...moved, category: stored.category },
    sourceLabel: context.label,
    targetCategory: category,
    rollback: false,
  });
  await broadcastLocalNotes();
}

/** Puts the dragged note in the target's place in this post-it window's list and numbers
 *  the list again; each note whose number changed is stored and queued. */
export async function reorderNotes(draggedId: string, targetId: string, render: (notes: NoteRecord[]) => void): Promise<void> {
  if (!context.windowCategory) return;
  const list = movedOnto(context.shownNotes, draggedId, targetId);
  if (!list) return;
  const { list: numbered, changed } = renumbered(list, nowIso());
  // Only the numbers move: the stored notes keep whatever else changed since the list was drawn.
  const stored = new Map(readNotes().map((note) => [note.id, note]));
  const updates = changed.flatMap((note) => {
    const current = stored.get(note.id);
    return current ? [{ ...current, sortOrder: note.sortOrder, ...changeStamp(current, note.updatedAt) }] : [];
  });
  storeChange(withChanged(updates), updates.map((note) => newOperation("update", note.id, ["sortOrder"])));
  render(numbered);
  listStatus(texts.reorderAwaitingSync(numbered.length));
  await backUpChange();
  await broadcastLocalNotes();
}

/** Puts the note into the category before or after the reference card (last without one)
 *  and numbers that whole category again with one time stamp; the notes whose number or
 *  category changed are stored and queued. The category the note left keeps its numbers. */
export async function moveBoardNote(
  noteId: string,
  category: string,
  referenceId: string,
  after: boolean,
  render: (notes: NoteRecord[]) => void,
): Promise<void> {
  const stored = readNotes();
  const placed = placedInCategory(stored, noteId, category, referenceId, after);
  if (!placed) return;
  const updatedAt = nowIso();
  const { changed } = renumbered(placed, updatedAt);
  const crossed = stored.find((note) => note.id === noteId)?.category !== category;
  const moved = placed.find((note) => note.id === noteId)!;
  if (crossed && !changed.some((note) => note.id === noteId)) changed.push({ ...moved, ...changeStamp(moved, updatedAt) });
  const fieldsOf = (note: NoteRecord): UpdateField[] => (note.id === noteId && crossed ? ["category", "sortOrder"] : ["sortOrder"]);
  storeChange(withChanged(changed), changed.map((note) => newOperation("update", note.id, fieldsOf(note))));
  render(visibleNotes(readNotes(), listCategory()));
  await backUpChange();
  await broadcastLocalNotes();
}
