// Uploading the attachments of a queued note that the script service does not hold yet.
import { invokeCommand } from "../../shell";
import { OCTET_STREAM } from "../../constants";
import { blobToBase64, loadAttachment } from "../../store/attachments";
import { patchNote, type ImageRef, type NoteRecord } from "../../store/notes";
import { texts } from "../../texts";
import type { LegacyCredentials } from "../mode";

/** The extension of an upload's default name. */
export function uploadExtension(mimeType: string): string {
  if (mimeType.includes("png")) return "png";
  if (mimeType.includes("gif")) return "gif";
  return "jpg";
}

/** Uploads every attachment id of the note without a reference, then stores the note's new
 *  references and ids (the given copy in place, the stored note by patch). An id whose bytes
 *  are gone is dropped. Rejects with the first failure, before anything is stored, so the next
 *  attempt uploads them all again. */
export async function uploadLegacyAttachments(note: NoteRecord, credentials: LegacyCredentials): Promise<void> {
  const refs: ImageRef[] = [...(note.imageRefs ?? [])];
  const kept: string[] = [];
  for (const id of note.imageIds ?? []) {
    if (refs.some((ref) => ref?.localId === id)) {
      kept.push(id);
      continue;
    }
    const blob = await loadAttachment(id);
    if (!blob) {
      console.warn(`PlumQuill missing local attachment skipped: ${id}`);
      continue;
    }
    const meta = note.attachmentMeta?.[id];
    const kind = meta?.kind === "file" ? "file" : "image";
    const mimeType = meta?.mimeType || blob.type || (kind === "file" ? OCTET_STREAM : "image/jpeg");
    const name = meta?.name || `plumquill-${id}.${uploadExtension(mimeType)}`;
    const reply = await invokeCommand(kind === "file" ? "upload_google_file" : "upload_google_image", {
      ...credentials,
      localId: id,
      mimeType,
      name,
      dataBase64: await blobToBase64(blob),
    });
    if (reply === null || typeof reply !== "object" || Array.isArray(reply)) throw texts.serviceAttachmentMissing();
    const uploaded = reply as ImageRef;
    refs.push({ ...uploaded, kind, size: Number(uploaded.size) || meta?.size || blob.size });
    kept.push(id);
  }
  note.imageRefs = refs;
  note.imageIds = kept;
  patchNote(note.id, { imageRefs: refs, imageIds: kept });
}
