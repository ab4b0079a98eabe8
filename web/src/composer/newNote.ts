// A new note from a composer (the quick area, a post-it's composer, a board panel's, files
// dropped on a post-it window): its attachments, its record, the store, the queue, the
// backup and the news to the other windows, in one routine every composer calls.
import { errorText } from "../errors";
import { newNoteId } from "../store/ids";
import { changeStamp, saveChange, storedNote, withNote } from "../store/noteChange";
import { broadcastLocalNotes, readNotes, type AttachmentMeta, type NoteRecord } from "../store/notes";
import { newOperation } from "../store/queue";
import { currentNoteId } from "../store/renames";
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

/** Saves a draft; `saved` runs once it is saved for good, before the other windows hear of it. */
export type NoteSave = (draft: NoteDraft, saved?: () => void) => Promise<boolean>;

/** A composer's save. It stores the draft's attachments, then the note and its queued
 *  "create" in one step, then writes the backup, then tells every window; it answers whether
 *  the note is saved for good. When it is not, `fail` is told why and the composer keeps what
 *  it holds. A save whose note was stored but whose backup failed leaves the composer bound
 *  to that note: the next save, with the text changed or not, updates it rather than making
 *  a second one (under the service's id, should the note have taken it meanwhile). */
export function noteSaver(fail: (message: string) => void): NoteSave {
  let bound: string | null = null;
  return async (draft, saved) => {
    try {
      await storePending(draft.images, draft.files);
    } catch (error) {
      fail(texts.attachmentSaveFailed(errorText(error)));
      return false;
    }
    const fields = {
      category: draft.category,
      content: draft.text || attachmentContent(draft.files[0]?.name),
      ...describePending(draft.images, draft.files, draft.pictureName),
      textStyle: { ...draft.textStyle },
    };
    const kept = bound === null ? undefined : storedNote(currentNoteId(bound));
    const live = kept && !kept.archived ? kept : undefined;
    const note = live ? { ...live, ...fields, ...changeStamp(live) } : buildNewNote(fields);
    const operation = live
      ? newOperation("update", note.id, ["content", "category", "textStyle", "attachments"])
      : newOperation("create", note.id);
    try {
      await saveChange(withNote(readNotes(), note), [operation]);
    } catch (error) {
      if (storedNote(note.id)) bound = note.id;
      fail(texts.noteSaveFailed(errorText(error)));
      return false;
    }
    bound = null;
    saved?.();
    // The note is stored and queued; a window that misses the news reads the store later.
    await broadcastLocalNotes().catch(() => undefined);
    return true;
  };
}
