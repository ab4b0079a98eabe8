// Moving a note to another category after a drag between post-it windows, reordering a
// post-it window's list with its handle, and placing a card dropped on the board.
import { context } from "../context";
import { changeStamp, storedNote } from "../store/noteChange";
import { announceMove, broadcastLocalNotes, patchNote, readNotes, replaceListedNotes, visibleNotes, writeNotes, type NoteRecord } from "../store/notes";
import { movedOnto, placedInCategory, renumbered } from "../store/order";
import { currentNoteId } from "../store/renames";
import { enqueueOperation, enqueueOperations, newOperation } from "../store/queue";
import { nowIso } from "../store/storage";
import { texts } from "../texts";
import { listStatus } from "./rows/listStatus";
import { listCategory } from "./view";

/** Puts the dragged note into the category. The move starts from the stored note, so an
 *  edit saved while the drag ran is kept; a note that is gone meanwhile is not moved. */
export async function moveNoteToCategory(note: NoteRecord, category: string): Promise<void> {
  if (!category || note.category === category) return;
  const stored = storedNote(currentNoteId(note.id));
  if (!stored || stored.category === category) return;
  const fields = { category, ...changeStamp(stored) };
  patchNote(stored.id, fields);
  const moved = { ...stored, ...fields };
  enqueueOperation(newOperation("update", moved));
  listStatus(texts.movedAwaitingSync(category));
  await announceMove({
    note: { ...moved, category: stored.category },
    sourceLabel: context.label,
    targetCategory: category,
    rollback: false,
  });
  await broadcastLocalNotes();
}

/** Puts the dragged note in the target's place in this post-it window's list and numbers
 *  the list again; each note whose number changed is queued. */
export async function reorderNotes(draggedId: string, targetId: string, render: (notes: NoteRecord[]) => void): Promise<void> {
  if (!context.windowCategory) return;
  const list = movedOnto(context.shownNotes, draggedId, targetId);
  if (!list) return;
  const { list: numbered, changed } = renumbered(list, nowIso());
  replaceListedNotes(numbered, listCategory());
  render(numbered);
  enqueueOperations(changed.map((note) => newOperation("update", note)));
  listStatus(texts.reorderAwaitingSync(numbered.length));
  await broadcastLocalNotes();
}

/** Puts the note into the category before or after the reference card (last without one)
 *  and numbers that whole category again with one time stamp; every note of it is queued,
 *  moved or not. The category the note left keeps its numbers. */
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
  const { list } = renumbered(placed, nowIso(), true);
  const numbered = new Map(list.map((note) => [note.id, note]));
  writeNotes(stored.map((note) => numbered.get(note.id) ?? note));
  enqueueOperations(list.map((note) => newOperation("update", note)));
  render(visibleNotes(readNotes(), listCategory()));
  await broadcastLocalNotes();
}
