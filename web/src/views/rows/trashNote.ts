// Deleting a note from a row or a card: it goes to the trash, and the window offers the
// delete back for a while.
import { errorText } from "../../errors";
import { showNotice } from "../../notice";
import { writePendingBackup } from "../../store/backup";
import { changeStamp, storeChange, storedNote, withNote } from "../../store/noteChange";
import { readNotes, type NoteRecord } from "../../store/notes";
import { newOperation } from "../../store/queue";
import { currentNoteId } from "../../store/renames";
import { texts } from "../../texts";
import { showUndoToast } from "../trash/undo";

/** Marks the note as trashed and queues its delete in one step, writes the backup at once
 *  and offers the undo; answers the trashed note, or null when the store could not take
 *  the change (it then says why, and the note stays where it was). */
export function trashNote(note: NoteRecord): NoteRecord | null {
  const stored = storedNote(currentNoteId(note.id));
  const base = stored ?? note;
  const trashed = { ...base, archived: true, ...changeStamp(base) };
  try {
    storeChange(stored ? withNote(readNotes(), trashed) : readNotes(), [newOperation("delete", base.id)]);
  } catch (error) {
    showNotice("viewerStatus", texts.deleteFailed(errorText(error)));
    return null;
  }
  // A failed backup holds nothing back; the next one carries the delete.
  void writePendingBackup().catch(() => undefined);
  showUndoToast(trashed);
  return trashed;
}
