// Changes the script service will never take: an edit or a restore of a note it no longer
// holds (another device removed it). Sending one again every 30 s would hold back every
// change behind it for good, so it leaves the queue and is set aside with its note, which
// stays on this computer as the user left it: the service's lists never drop it, and the
// windows name it until it leaves the store (`syncNotice`).
import { NOTE_NOT_FOUND } from "../../constants";
import { notePageStateChange } from "../../store/backup";
import { readNotes } from "../../store/notes";
import { readSetAside, writeSetAside } from "../../store/pageState";
import { dropOperation, operationNoteId, queuedNoteIds, type QueueOperation } from "../../store/queue";

const NAMED_LENGTH = 30;

/** Whether the service refused the entry for good: it does not hold the note. A delete of
 *  such a note has done what it was for. */
export const refusedForGood = (entry: QueueOperation, error: string): boolean => entry.kind !== "create" && error.includes(NOTE_NOT_FOUND);

/** Takes the refused entry out of the queue; its note is set aside unless it was a delete. */
export function setAside(entry: QueueOperation, error: string): void {
  const noteId = operationNoteId(entry);
  dropOperation(entry.operationId);
  if (entry.kind === "delete") return;
  const note = readNotes().find((stored) => stored.id === noteId);
  const content = String(note?.content ?? "").slice(0, NAMED_LENGTH);
  writeSetAside([...readSetAside().filter((change) => change.noteId !== noteId), { noteId, kind: entry.kind, content, error }]);
  notePageStateChange();
}

/** The notes whose local copy a merge of the service's lists keeps: those with a queued
 *  change, and those set aside. */
export function protectedNoteIds(): Set<string> {
  const ids = queuedNoteIds();
  for (const change of readSetAside()) ids.add(change.noteId);
  return ids;
}
