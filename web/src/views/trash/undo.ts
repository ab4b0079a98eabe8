// The last delete made in this window, offered back for seven seconds.
import { byId } from "../../dom";
import { errorText } from "../../errors";
import { writePendingBackup } from "../../store/backup";
import { changeStamp, storeChange } from "../../store/noteChange";
import { broadcastLocalNotes, readNotes, type NoteRecord } from "../../store/notes";
import { newOperation } from "../../store/queue";
import { putBack } from "../../store/trash";
import { texts } from "../../texts";
import { listStatus } from "../rows/listStatus";

const UNDO_TIME = 7_000;

let undoNote: NoteRecord | null = null;
let undoTimer: ReturnType<typeof setTimeout> | undefined;

export const undoPending = (): boolean => undoNote !== null;

/** Offers this delete back; a later delete takes its place and starts the time again. */
export function showUndoToast(note: NoteRecord): void {
  clearTimeout(undoTimer);
  undoNote = structuredClone(note);
  byId("desktopUndoToast").classList.add("show");
  undoTimer = setTimeout(hideUndoToast, UNDO_TIME);
}

export function hideUndoToast(): void {
  clearTimeout(undoTimer);
  undoNote = null;
  byId("desktopUndoToast").classList.remove("show");
}

/** Takes the offered note out of the trash; `render` draws the window's notes again. */
export async function undoLastDelete(render: () => void): Promise<void> {
  if (!undoNote) return;
  const restored: NoteRecord = { ...undoNote, archived: false, ...changeStamp(undoNote) };
  hideUndoToast();
  const { archived, updatedAt, revision } = restored;
  const notes = putBack(readNotes(), restored.id, (stored) => (stored ? { ...stored, archived, updatedAt, revision } : restored));
  try {
    storeChange(notes, [newOperation("restore", restored.id)]);
  } catch (error) {
    listStatus(texts.restoreFailed(errorText(error)));
    return;
  }
  void writePendingBackup().catch(() => undefined);
  render();
  listStatus(texts.deleteUndone());
  await broadcastLocalNotes();
}
