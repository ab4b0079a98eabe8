// Moving a note to another category after a drag between post-it windows, reordering a
// post-it window's list with its handle, and placing a card dropped on the board. Each
// stores its change and queues what it changed in one step (a note's id and the fields that
// moved, never a copy of every renumbered note), and writes its backup right after. A reorder
// and a board move renumber a whole category: they make their change over a few turns.
import { context } from "../context";
import { delay } from "../dom";
import { changeStamp, storeChange, storeChangeInTurns, storedNote } from "../store/noteChange";
import { writePendingBackup } from "../store/backup";
import { announceMove, broadcastLocalNotes, readNotes, storeRevision, visibleNotes, type NoteRecord } from "../store/notes";
import { movedOnto, placedInCategory, renumbered } from "../store/order";
import { newOperation, type QueueOperation, type UpdateField } from "../store/queue";
import { currentNoteId } from "../store/renames";
import { nowIso } from "../store/storage";
import { texts } from "../texts";
import { listStatus } from "./rows/listStatus";
import { listCategory } from "./view";

/** The stored notes with the changed notes in their places. */
function withChanged(stored: readonly NoteRecord[], changed: readonly NoteRecord[]): NoteRecord[] {
  const byId = new Map(changed.map((note) => [note.id, note]));
  return stored.map((note) => byId.get(note.id) ?? note);
}

/** Stores and queues the change; answers the notes as stored and the store revision they
 *  are at, which the broadcast sends without reading the store again. */
function storeMove(notes: NoteRecord[], operations: readonly QueueOperation[]): { notes: NoteRecord[]; revision: number } {
  storeChange(notes, operations);
  return { notes, revision: storeRevision() };
}

/** The backup of a change the user sees done; one that fails holds nothing back, and the
 *  next backup that is written carries the change. */
const backUpChange = (): Promise<void> => writePendingBackup().catch(() => undefined);

/** The backup of a change drawn in a long list, written in the next turn: its payload (the
 *  whole store again) is not added to the task that stored and drew the change. */
async function backUpDrawnChange(): Promise<void> {
  await delay(0);
  await backUpChange();
}

/** Puts the dragged note into the category. The move starts from the stored note, so an
 *  edit saved while the drag ran is kept; a note that is gone meanwhile is not moved. */
export async function moveNoteToCategory(note: NoteRecord, category: string): Promise<void> {
  if (!category || note.category === category) return;
  const stored = storedNote(currentNoteId(note.id));
  if (!stored || stored.category === category) return;
  const moved = { ...stored, category, ...changeStamp(stored) };
  const written = storeMove(withChanged(readNotes(), [moved]), [newOperation("update", moved.id, ["category"])]);
  listStatus(texts.movedAwaitingSync(category));
  await backUpChange();
  await announceMove({
    note: { ...moved, category: stored.category },
    sourceLabel: context.label,
    targetCategory: category,
    rollback: false,
  });
  await broadcastLocalNotes(written.notes, written.revision);
}

/** The reorders of this window, one after another: each starts from the list the one
 *  before drew. */
let reordering: Promise<void> = Promise.resolve();

/** Puts the dragged note in the target's place in this post-it window's list and numbers
 *  the list again; each note whose number changed is stored and queued. */
export function reorderNotes(draggedId: string, targetId: string, render: (notes: NoteRecord[]) => void): Promise<void> {
  const reorder = reordering.then(() => reorderShownNotes(draggedId, targetId, render));
  reordering = reorder.catch(() => undefined);
  return reorder;
}

async function reorderShownNotes(draggedId: string, targetId: string, render: (notes: NoteRecord[]) => void): Promise<void> {
  const category = context.windowCategory;
  if (!category) return;
  const list = movedOnto(context.shownNotes, draggedId, targetId);
  if (!list) return;
  const { changed } = renumbered(list, nowIso());
  // Only the numbers move: the stored notes keep whatever else changed since the list was drawn.
  const written = await storeChangeInTurns((stored) => {
    const storedById = new Map(stored.map((note) => [note.id, note]));
    const updates = changed.flatMap((note) => {
      const current = storedById.get(note.id);
      return current ? [{ ...current, sortOrder: note.sortOrder, ...changeStamp(current, note.updatedAt) }] : [];
    });
    return { notes: withChanged(stored, updates), operations: updates.map((note) => newOperation("update", note.id, ["sortOrder"])) };
  });
  if (!written) return;
  const shown = visibleNotes(written.notes, category);
  render(shown);
  listStatus(texts.reorderAwaitingSync(shown.length));
  await backUpDrawnChange();
  await broadcastLocalNotes(written.notes, written.revision);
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
  const written = await storeChangeInTurns((stored) => {
    const placed = placedInCategory(stored, noteId, category, referenceId, after);
    if (!placed) return null;
    const updatedAt = nowIso();
    const { changed } = renumbered(placed, updatedAt);
    const crossed = stored.find((note) => note.id === noteId)?.category !== category;
    const moved = placed.find((note) => note.id === noteId)!;
    if (crossed && !changed.some((note) => note.id === noteId)) changed.push({ ...moved, ...changeStamp(moved, updatedAt) });
    const fieldsOf = (note: NoteRecord): UpdateField[] => (note.id === noteId && crossed ? ["category", "sortOrder"] : ["sortOrder"]);
    return { notes: withChanged(stored, changed), operations: changed.map((note) => newOperation("update", note.id, fieldsOf(note))) };
  });
  if (!written) return;
  render(visibleNotes(written.notes, listCategory()));
  await backUpDrawnChange();
  await broadcastLocalNotes(written.notes, written.revision);
}
