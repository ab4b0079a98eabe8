// The order of a list of notes: moving one onto another's place, and renumbering the list
// 1000, 2000, 3000 … so the new order is stored in the notes themselves.
import { changeStamp } from "./noteChange";
import { compareNoteOrder, type NoteRecord } from "./notes";

const ORDER_STEP = 1000;

/** The list with the dragged note taken out and put at the index the target had, so moved
 *  down it lands after the target and moved up before it; null when either is missing. */
export function movedOnto(list: readonly NoteRecord[], draggedId: string, targetId: string): NoteRecord[] | null {
  if (!draggedId || !targetId || draggedId === targetId) return null;
  const from = list.findIndex((note) => note.id === draggedId);
  const to = list.findIndex((note) => note.id === targetId);
  if (from < 0 || to < 0) return null;
  const next = [...list];
  const [dragged] = next.splice(from, 1);
  next.splice(to, 0, dragged);
  return next;
}

export interface Renumbered {
  list: NoteRecord[];
  /** The notes that took a change (every note when all are stamped), in list order. */
  changed: NoteRecord[];
}

/** Copies of the notes numbered (i + 1) × 1000; a note whose number changes, or every note
 *  with `stampAll`, gets the change time and its next revision. */
export function renumbered(list: readonly NoteRecord[], updatedAt: string, stampAll = false): Renumbered {
  const changed: NoteRecord[] = [];
  const next = list.map((note, index) => {
    const sortOrder = (index + 1) * ORDER_STEP;
    if (!stampAll && Number(note.sortOrder) === sortOrder) return { ...note };
    const copy = { ...note, sortOrder, ...changeStamp(note, updatedAt) };
    changed.push(copy);
    return copy;
  });
  return { list: next, changed };
}

/** The category's list with the note put before or after the reference note (at the end
 *  when the reference is empty or not in the list), the note taking that category; the
 *  trash and other categories stay out. Null when the note is not among `notes`. */
export function placedInCategory(
  notes: readonly NoteRecord[],
  noteId: string,
  category: string,
  referenceId = "",
  after = false,
): NoteRecord[] | null {
  const moved = notes.find((note) => note.id === noteId);
  if (!moved) return null;
  const list = notes
    .filter((note) => !note.archived && note.category === category && note.id !== noteId)
    .sort(compareNoteOrder);
  const reference = referenceId ? list.findIndex((note) => note.id === referenceId) : -1;
  const at = reference < 0 ? list.length : reference + (after ? 1 : 0);
  list.splice(at, 0, { ...moved, category });
  return list;
}
