// Pictures and files waiting in a composer until its note is saved.
import { ATTACHMENT_LIMIT, OCTET_STREAM, UNNAMED_FILE } from "../constants";
import { newAttachmentId } from "../store/ids";
import { storeAttachment } from "../store/attachments";
import type { AttachmentMeta, NoteRecord } from "../store/notes";
import { texts } from "../texts";

export interface PendingImage {
  id: string;
  blob: Blob;
  previewUrl: string;
}

export interface PendingFile {
  id: string;
  blob: Blob;
  name: string;
  mimeType: string;
  size: number;
}

export const MAX_PENDING_IMAGES = 6;
export const MAX_PENDING_FILES = 3;

export const isPicture = (file: Blob): boolean => file.type.startsWith("image/");

/** Why the file cannot be attached (an attachment holds 1 byte to 10 MiB), or null. */
export function attachmentRefusal(file: Blob): string | null {
  if (file.size === 0) return texts.attachmentEmpty();
  if (file.size > ATTACHMENT_LIMIT) return isPicture(file) ? texts.attachmentTooLarge() : texts.fileTooLarge();
  return null;
}

export function pendingImage(file: Blob): PendingImage {
  return { id: newAttachmentId(file.type), blob: file, previewUrl: URL.createObjectURL(file) };
}

export function pendingFile(file: Blob): PendingFile {
  const mimeType = file.type || OCTET_STREAM;
  return {
    id: newAttachmentId(mimeType),
    blob: file.type ? file : file.slice(0, file.size, OCTET_STREAM),
    name: (file as Partial<File>).name || UNNAMED_FILE,
    mimeType,
    size: file.size,
  };
}

export function revokePreviews(images: readonly PendingImage[]): void {
  for (const image of images) URL.revokeObjectURL(image.previewUrl);
}

/** The extension of a picture's type: the first of png, gif, webp, bmp it names, else jpg. */
export function pictureExtension(mimeType: string): string {
  return ["png", "gif", "webp", "bmp"].find((kind) => mimeType.includes(kind)) ?? "jpg";
}

/** Stores every item's bytes at once; the first failure rejects. */
export async function storePending(images: readonly PendingImage[], files: readonly PendingFile[]): Promise<void> {
  await Promise.all([...images, ...files].map((item) => storeAttachment(item.id, item.blob)));
}

/** The ids (pictures first) and the meta records a note takes for its pending items. */
export function describePending(
  images: readonly PendingImage[],
  files: readonly PendingFile[],
  pictureName: (image: PendingImage) => string,
): { imageIds: string[]; attachmentMeta: Record<string, AttachmentMeta> } {
  const attachmentMeta: Record<string, AttachmentMeta> = {};
  for (const image of images) {
    const mimeType = image.blob.type || "image/jpeg";
    attachmentMeta[image.id] = { kind: "image", name: pictureName(image), mimeType, size: image.blob.size };
  }
  for (const file of files) {
    attachmentMeta[file.id] = { kind: "file", name: file.name, mimeType: file.mimeType, size: file.size };
  }
  return { imageIds: [...images, ...files].map((item) => item.id), attachmentMeta };
}

/** The name a quick, post-it or dropped picture gets, whatever its type. */
export const jpegName = (image: PendingImage): string => `plumquill-${image.id}.jpg`;

/** The name a picture of a board composer or an inline editor gets: its type's extension. */
export const typedName = (image: PendingImage): string => `plumquill-${image.id}.${pictureExtension(image.blob.type)}`;

/** Inline editors and board composers: files in order under a shared cap; sets no status.
 *  Answers why the last file refused for its size was refused, or null. */
export function addPendingFiles(
  list: readonly Blob[],
  images: PendingImage[],
  files: PendingFile[],
  cap = 8,
): string | null {
  let count = images.length + files.length;
  let refusal: string | null = null;
  for (const file of list) {
    if (count >= cap) break;
    const problem = attachmentRefusal(file);
    if (problem) {
      refusal = problem;
      continue;
    }
    if (isPicture(file)) {
      if (images.length >= MAX_PENDING_IMAGES) continue;
      images.push(pendingImage(file));
    } else {
      if (files.length >= MAX_PENDING_FILES) continue;
      files.push(pendingFile(file));
    }
    count += 1;
  }
  return refusal;
}

/** Stores the items and records them in the note (changed in place; the caller writes it).
 *  A failure rejects and leaves the note as it was. */
export async function commitPendingAttachments(note: NoteRecord, images: PendingImage[], files: PendingFile[]): Promise<void> {
  if (images.length + files.length === 0) return;
  await storePending(images, files);
  const added = describePending(images, files, typedName);
  note.imageIds = [...new Set([...(note.imageIds ?? []), ...added.imageIds])];
  note.attachmentMeta = { ...(note.attachmentMeta ?? {}), ...added.attachmentMeta };
  revokePreviews(images);
}
