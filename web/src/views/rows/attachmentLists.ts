// Which attachments of a note show as pictures and which as file buttons, and the names and
// sizes they are shown and downloaded under.
import { SAVED_NAME_PREFIX, UNNAMED_FILE } from "../../constants";
import { pictureExtension } from "../../composer/pending";
import type { AttachmentMeta, ImageRef, NoteRecord } from "../../store/notes";

export interface NoteFile {
  id: string;
  name: string;
  size: number;
  ref: ImageRef | undefined;
}


const isImageType = (type: unknown): boolean => String(type ?? "").startsWith("image/");

function refsOf(note: NoteRecord): ImageRef[] {
  return (Array.isArray(note.imageRefs) ? note.imageRefs : []).filter(
    (ref): ref is ImageRef => ref !== null && typeof ref === "object" && typeof ref.localId === "string" && ref.localId !== "",
  );
}

function metaOf(note: NoteRecord, id: string): Partial<AttachmentMeta> | undefined {
  const meta = note.attachmentMeta && typeof note.attachmentMeta === "object" ? note.attachmentMeta[id] : undefined;
  return meta !== null && typeof meta === "object" ? meta : undefined;
}

/** The note's reference for an attachment id, if it has one. */
function refFor(note: NoteRecord, id: string): ImageRef | undefined {
  return refsOf(note).find((ref) => ref.localId === id);
}

/** Ids in first-seen order, each once. */
function unique(ids: Iterable<string>): string[] {
  return [...new Set(ids)];
}

/** Pictures: the note's own ids not marked as files whose reference, if any, is a picture;
 *  then every picture reference. */
export function notePictures(note: NoteRecord): string[] {
  const own = (Array.isArray(note.imageIds) ? note.imageIds : []).filter((id) => {
    if (typeof id !== "string" || id === "") return false;
    const ref = refFor(note, id);
    if (metaOf(note, id)?.kind === "file" || ref?.kind === "file") return false;
    return !ref || isImageType(ref.mimeType);
  });
  const referenced = refsOf(note)
    .filter((ref) => ref.kind !== "file" && isImageType(ref.mimeType))
    .map((ref) => ref.localId);
  return unique([...own, ...referenced]);
}

/** Files: the attachments recorded as files, then every reference that is a file or not a picture. */
export function noteFiles(note: NoteRecord): NoteFile[] {
  const meta = note.attachmentMeta && typeof note.attachmentMeta === "object" ? note.attachmentMeta : {};
  const recorded = Object.keys(meta).filter((id) => metaOf(note, id)?.kind === "file");
  const referenced = refsOf(note)
    .filter((ref) => ref.kind === "file" || !isImageType(ref.mimeType))
    .map((ref) => ref.localId);
  return unique([...recorded, ...referenced]).map((id) => {
    const ref = refFor(note, id);
    const own = metaOf(note, id);
    return {
      id,
      name: String(ref?.name || own?.name || UNNAMED_FILE),
      size: Number(ref?.size || own?.size || 0) || 0,
      ref,
    };
  });
}

/** "1KB" … "1023KB" below a mebibyte, "3.5MB" above; nothing for an empty or unknown size. */
export function formatFileSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return "";
  if (bytes < 1024 * 1024) return `${Math.max(1, Math.round(bytes / 1024))}KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)}MB`;
}

/** A picture's download name: its stored name with the extension of its type, else one made
 *  from its id. */
export function attachmentFileName(note: NoteRecord, id: string, ref: ImageRef | undefined = refFor(note, id)): string {
  const meta = metaOf(note, id);
  const extension = pictureExtension(String(ref?.mimeType || meta?.mimeType || "image/jpeg"));
  const name = String(ref?.name || meta?.name || "");
  if (!name) return `${SAVED_NAME_PREFIX}${id}.${extension}`;
  return `${name.replace(/\.[A-Za-z0-9]{2,5}$/, "")}.${extension}`;
}
