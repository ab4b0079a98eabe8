// Attachment files in the Drive application-data folder: uploading one (after the backend
// admitted it), downloading one, and the walk that uploads every attachment Drive lacks.
import { DRIVE_API_URL } from "@plumquill/build-settings";
import { ATTACHMENT_LIMIT } from "../../constants";
import { loadAttachment } from "../../store/attachments";
import { randomUuid } from "../../store/ids";
import { readJson } from "../../store/storage";
import { readNotes, writeNotes, type AttachmentMeta, type ImageRef, type NoteRecord } from "../../store/notes";
import { texts } from "../../texts";
import { callDriveFunction } from "./backend";
import { deleteDriveFile, filesUrl, isDriveId } from "./dataFile";
import { driveFetch } from "./driveAccess";

const ID_LIMIT = 180;
const NAME_LIMIT = 180;
const MIME_LIMIT = 120;

export interface AttachmentInfo {
  localId: string;
  name: string;
  mimeType: string;
  kind: string;
}

/** Drive takes attachments of 1 byte to 10 MB. */
const fitsDrive = (blob: Blob): boolean => blob.size > 0 && blob.size <= ATTACHMENT_LIMIT;

export async function uploadDriveAttachment(blob: Blob, info: AttachmentInfo): Promise<ImageRef> {
  if (!fitsDrive(blob)) throw new Error(texts.attachmentTooLarge());
  await callDriveFunction("attachmentTicket", { bytes: blob.size });
  const localId = info.localId.slice(0, ID_LIMIT);
  const name = info.name.replace(/[\r\n]/g, " ").slice(0, NAME_LIMIT);
  const mimeType = (info.mimeType || blob.type || "application/octet-stream").slice(0, MIME_LIMIT);
  const boundary = `plumquill-attachment-${randomUuid()}`;
  const metadata = JSON.stringify({ name: `plumquill-attachment-${localId}`, parents: ["appDataFolder"], mimeType, description: name });
  const body = new Blob([
    `--${boundary}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n${metadata}\r\n`,
    `--${boundary}\r\nContent-Type: ${mimeType}\r\nContent-Transfer-Encoding: binary\r\n\r\n`,
    blob,
    `\r\n--${boundary}--`,
  ]);
  const response = await driveFetch(`${DRIVE_API_URL}/upload/drive/v3/files?uploadType=multipart&fields=id,name,size,mimeType`, {
    method: "POST",
    headers: { "Content-Type": `multipart/related; boundary=${boundary}` },
    body,
  });
  const file = (await response.json()) as { id?: unknown };
  return { localId, driveFileId: String(file.id), mimeType, name, kind: info.kind, size: blob.size, appData: true };
}

export async function downloadDriveAttachment(driveFileId: string): Promise<Blob> {
  if (!isDriveId(driveFileId)) throw new Error(texts.driveAttachmentIdInvalid());
  return (await driveFetch(`${filesUrl(driveFileId)}?alt=media`)).blob();
}

function putRef(refs: ImageRef[], ref: ImageRef): void {
  const at = refs.findIndex((entry) => entry?.localId === ref.localId);
  if (at >= 0) refs[at] = ref;
  else refs.push(ref);
}

function attachmentInfo(note: NoteRecord, id: string, blob: Blob): AttachmentInfo {
  const meta: Partial<Record<keyof AttachmentMeta, unknown>> | undefined = note.attachmentMeta[id];
  const text = (value: unknown): string => (typeof value === "string" ? value : "");
  return {
    localId: id,
    name: text(meta?.name) || `plumquill-${id}.jpg`,
    mimeType: text(meta?.mimeType) || blob.type || "image/jpeg",
    kind: meta?.kind === "file" ? "file" : "image",
  };
}

/**
 * Uploads every attachment of the store that has no Drive copy yet and whose bytes are on
 * this computer, in a size Drive takes. The new references are written into the store as it
 * is after the uploads, only into the notes they belong to, so edits made meanwhile in any
 * window stay.
 */
export async function uploadMissingAttachments(): Promise<boolean> {
  const uploaded = new Map<string, ImageRef[]>(); // note id -> new references
  for (const note of readNotes()) {
    const working = [...note.imageRefs];
    for (const id of note.imageIds) {
      if (working.some((ref) => ref?.localId === id && ref.appData)) continue;
      const blob = await loadAttachment(id);
      // One Drive would refuse for its size (an empty file) stays on this computer only, like
      // one whose bytes are elsewhere: it must not stop every later synchronisation.
      if (!blob || !fitsDrive(blob)) continue;
      const ref = await uploadDriveAttachment(blob, attachmentInfo(note, id, blob));
      putRef(working, { ...ref, appData: true });
      uploaded.set(note.id, [...(uploaded.get(note.id) ?? []), ref]);
    }
  }
  if (uploaded.size === 0) return false;
  const notes = readNotes();
  for (const note of notes) {
    for (const ref of uploaded.get(note.id) ?? []) {
      if (note.imageIds.includes(ref.localId)) putRef(note.imageRefs, ref);
    }
  }
  writeNotes(notes);
  return true;
}

// ---- files of purged notes ----

/** Drive files of attachments whose notes were purged here, to delete once a pass has taken
 *  the purge to Drive. */
export const PURGED_FILES_KEY = "plumquill-cloud-purged-files-v1";

export function readPurgedDriveFiles(): string[] {
  let stored: unknown;
  try {
    stored = readJson(PURGED_FILES_KEY);
  } catch {
    return [];
  }
  return Array.isArray(stored) ? stored.filter(isDriveId) : [];
}

function writePurgedDriveFiles(ids: readonly string[]): void {
  if (ids.length === 0) localStorage.removeItem(PURGED_FILES_KEY);
  else localStorage.setItem(PURGED_FILES_KEY, JSON.stringify(ids));
}

/**
 * Notes the Drive files of the account's folder that the notes `ids` refer to, before they
 * leave the store; a file another note of the store still refers to stays.
 */
export function rememberPurgedDriveFiles(ids: readonly string[]): void {
  const gone = new Set(ids);
  const notes = readNotes();
  const kept = new Set(notes.filter((note) => !gone.has(note.id)).flatMap((note) => note.imageRefs.map((ref) => ref?.driveFileId)));
  const files = notes
    .filter((note) => gone.has(note.id))
    .flatMap((note) => note.imageRefs.filter((ref) => ref?.appData && isDriveId(ref.driveFileId) && !kept.has(ref.driveFileId)))
    .map((ref) => ref.driveFileId);
  if (files.length > 0) writePurgedDriveFiles([...new Set([...readPurgedDriveFiles(), ...files])]);
}

/**
 * Deletes the given files of purged notes from Drive and forgets each that is gone. One Drive
 * does not delete stays noted for the next pass; the synchronisation itself went through.
 */
export async function deletePurgedDriveFiles(ids: readonly string[]): Promise<void> {
  for (const id of ids) {
    try {
      await deleteDriveFile(id);
    } catch (error) {
      console.warn("PlumQuill Drive attachment delete failed", error);
      continue;
    }
    writePurgedDriveFiles(readPurgedDriveFiles().filter((noted) => noted !== id));
  }
}
