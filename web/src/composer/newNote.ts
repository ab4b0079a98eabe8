// A new note from a composer: its record, then the store and the queue together.
import { newNoteId } from "../store/ids";
import { writePendingBackup } from "../store/backup";
import { readNotes, writeNotes, type AttachmentMeta, type NoteRecord } from "../store/notes";
import { enqueueOperation, newOperation } from "../store/queue";
import type { TextStyle } from "../store/textStyle";
import { texts } from "../texts";

export interface NewNoteFields {
  category: string;
  content: string;
  imageIds: string[];
  attachmentMeta: Record<string, AttachmentMeta>;
  textStyle: TextStyle;
}

export function buildNewNote(fields: NewNoteFields, now = new Date()): NoteRecord {
  return {
    id: newNoteId(),
    category: fields.category,
    content: fields.content,
    tags: "",
    pinned: false,
    archived: false,
    updatedAt: now.toISOString(),
    revision: 1,
    sortOrder: -now.getTime(),
    imageIds: fields.imageIds,
    imageLayouts: {},
    attachmentMeta: fields.attachmentMeta,
    textStyle: { ...fields.textStyle },
  } as unknown as NoteRecord;
}

/** Writes the note in front of the store, queues its "create" and writes the backup at
 *  once. When the queue cannot be written the store is put back, so a failed save leaves no
 *  unsynchronised note. A backup that fails rejects with the native error: the note stays
 *  stored and queued, and the next backup that is written takes it. */
export async function storeNewNote(note: NoteRecord): Promise<void> {
  const before = readNotes();
  writeNotes([note, ...before]);
  try {
    enqueueOperation(newOperation("create", note));
  } catch (error) {
    writeNotes(before);
    throw error;
  }
  await writePendingBackup();
}

/** The content of a note that has no text: the first file's name, else a photo note. */
export function attachmentContent(firstFileName: string | undefined): string {
  return firstFileName !== undefined ? texts.attachmentLabel(firstFileName) : texts.photoNote();
}
