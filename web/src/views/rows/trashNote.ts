// Deleting a note from a row or a card: it goes to the trash, and the window offers the
// delete back for a while.
import { changeStamp, storedNote } from "../../store/noteChange";
import { patchNote, type NoteRecord } from "../../store/notes";
import { enqueueOperation, newOperation } from "../../store/queue";
import { showUndoToast } from "../trash/undo";

/** Marks the note as trashed, queues its delete and offers the undo; answers the trashed note. */
export function trashNote(note: NoteRecord): NoteRecord {
  const base = storedNote(note.id) ?? note;
  const fields = { archived: true, ...changeStamp(base) };
  patchNote(note.id, fields);
  enqueueOperation(newOperation("delete", note.id));
  const trashed = { ...base, ...fields };
  showUndoToast(trashed);
  return trashed;
}
