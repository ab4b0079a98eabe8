// A new note from a composer (the quick area, a post-it's composer, a board panel's, files
// dropped on a post-it window): its attachments, its record, the store, the queue, the
// backup and the news to the other windows, in one routine every composer calls.
import { errorText } from "../errors";
import { backUpNow, writePendingBackup } from "../store/backup";
import { newNoteId } from "../store/ids";
import { broadcastLocalNotes, readNotes, writeNotes, type AttachmentMeta, type NoteRecord } from "../store/notes";
import { enqueueOperation, newOperation } from "../store/queue";
import type { TextStyle } from "../store/textStyle";
import { texts } from "../texts";
import { describePending, storePending, type PendingFile, type PendingImage } from "./pending";

interface NewNoteFields {
  category: string;
  content: string;
  imageIds: string[];
  attachmentMeta: Record<string, AttachmentMeta>;
  textStyle: TextStyle;
}

function buildNewNote(fields: NewNoteFields, now = new Date()): NoteRecord {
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
async function storeNewNote(note: NoteRecord): Promise<void> {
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
function attachmentContent(firstFileName: string | undefined): string {
  return firstFileName !== undefined ? texts.attachmentLabel(firstFileName) : texts.photoNote();
}

/** What a composer holds when it is saved. */
export interface NoteDraft {
  category: string;
  /** The text, trimmed; "" for a note of attachments alone. */
  text: string;
  images: readonly PendingImage[];
  files: readonly PendingFile[];
  /** The name a picture takes in the note's attachment records. */
  pictureName: (image: PendingImage) => string;
  textStyle: TextStyle;
}

/** A draft's text and attachments (type, size and name of each): a save of the same key
 *  after a failed backup is the same note tried again. */
function draftKey(draft: NoteDraft): string {
  const images = draft.images.map((image) => [image.blob.type, image.blob.size, (image.blob as Partial<File>).name ?? ""]);
  const files = draft.files.map((file) => [file.mimeType, file.size, file.name]);
  return JSON.stringify([draft.text, images, files]);
}

const isStored = (id: string): boolean => readNotes().some((note) => note.id === id);

/** Saves a draft; `saved` runs once it is saved for good, before the other windows hear of it. */
export type NoteSave = (draft: NoteDraft, saved?: () => void) => Promise<boolean>;

/** A composer's save. It stores the draft's attachments, then the note, its queued "create"
 *  and the backup, then tells every window; it answers whether the note is saved for good.
 *  When it is not, `fail` is told why and the composer keeps what it holds. A note stored
 *  whose backup failed is remembered: saving the same draft again writes the backup rather
 *  than a second note. */
export function noteSaver(fail: (message: string) => void): NoteSave {
  let unbacked: { id: string; key: string } | null = null;
  return async (draft, saved) => {
    const key = draftKey(draft);
    if (unbacked?.key === key && isStored(unbacked.id)) {
      try {
        await backUpNow();
      } catch (error) {
        fail(texts.noteSaveFailed(errorText(error)));
        return false;
      }
    } else {
      try {
        await storePending(draft.images, draft.files);
      } catch (error) {
        fail(texts.attachmentSaveFailed(errorText(error)));
        return false;
      }
      const note = buildNewNote({
        category: draft.category,
        content: draft.text || attachmentContent(draft.files[0]?.name),
        ...describePending(draft.images, draft.files, draft.pictureName),
        textStyle: draft.textStyle,
      });
      try {
        await storeNewNote(note);
      } catch (error) {
        unbacked = isStored(note.id) ? { id: note.id, key } : null;
        fail(texts.noteSaveFailed(errorText(error)));
        return false;
      }
    }
    unbacked = null;
    saved?.();
    // The note is stored and queued; a window that misses the news reads the store later.
    await broadcastLocalNotes().catch(() => undefined);
    return true;
  };
}
