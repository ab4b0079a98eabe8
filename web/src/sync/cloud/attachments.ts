// Attachment files in the Drive application-data folder: uploading one (after the backend
// admitted it), downloading one, and the walk that uploads every attachment Drive lacks:
// those never uploaded, and those whose Drive file is gone while this computer holds them.
import { DRIVE_API_URL } from "@plumquill/build-settings";
import { ATTACHMENT_LIMIT } from "../../constants";
import { errorText } from "../../errors";
import { emitEvent } from "../../shell";
import { loadAttachment } from "../../store/attachments";
import { randomUuid } from "../../store/ids";
import { readJson } from "../../store/storage";
import { readNotes, writeNotes, type AttachmentMeta, type ImageRef, type NoteRecord } from "../../store/notes";
import { texts } from "../../texts";
import { BackendRefusal, callDriveFunction } from "./backend";
import { deleteDriveFile, filesUrl, getDriveFileMeta, isDriveId, isGone } from "./dataFile";
import { DriveRequestError, driveFetch } from "./driveAccess";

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
  try {
    return (await driveFetch(`${filesUrl(driveFileId)}?alt=media`)).blob();
  } catch (error) {
    // The computer that holds the bytes uploads them again at its next pass.
    if (isGone(error)) throw new Error(texts.driveAttachmentGone());
    throw error;
  }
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

/** The ids of every file of the application-data folder, as Drive lists them now. */
async function folderFileIds(): Promise<Set<string>> {
  const ids = new Set<string>();
  let page = "";
  do {
    const query = new URLSearchParams({ spaces: "appDataFolder", q: "trashed = false", pageSize: "1000", fields: "nextPageToken,files(id)" });
    if (page) query.set("pageToken", page);
    const listing = (await (await driveFetch(`${filesUrl()}?${query}`)).json()) as { files?: { id?: unknown }[]; nextPageToken?: unknown } | null;
    for (const file of listing?.files ?? []) if (typeof file?.id === "string") ids.add(file.id);
    page = typeof listing?.nextPageToken === "string" ? listing.nextPageToken : "";
  } while (page);
  return ids;
}

/** Whether Drive says the file is gone; its listing lags, its answer for one id does not. */
async function goneFromDrive(id: string): Promise<boolean> {
  try {
    await getDriveFileMeta(id);
    return false;
  } catch (error) {
    if (isGone(error)) return true;
    throw error;
  }
}

// An answer that refuses one upload (the day's quota, a passing fault of Drive) leaves that
// attachment for a later pass; no answer at all, or a refused login, fails the pass.
const refusesUpload = (error: unknown): error is BackendRefusal | DriveRequestError =>
  (error instanceof BackendRefusal || error instanceof DriveRequestError) && error.status !== 401;

// Once the backend refused a ticket for the day's quota, this page asks for none for a while:
// every ask counts against the day's requests, which the notes' own passes need.
const QUOTA_PAUSE = 15 * 60_000;
let ticketsPausedUntil = 0;

// The attachments whose refusal this page has told; told again only after one went through.
const told = new Set<string>();

function tellLeftForLater(left: { id: string; name: string; reason: string }[]): void {
  const untold = left.filter((entry) => !told.has(entry.id));
  if (untold.length === 0) return;
  for (const entry of untold) told.add(entry.id);
  emitEvent("sync-diagnostic", texts.attachmentsLeftForLater(untold.map((entry) => entry.name), untold[0].reason)).catch(() => undefined);
}

/**
 * Uploads every attachment of the store whose bytes are on this computer, in a size Drive
 * takes, and that has no Drive copy: never uploaded, or its Drive file gone. The new
 * references are written into the store as it is after the uploads, only into the notes they
 * belong to, so edits made meanwhile in any window stay. An upload refused leaves that
 * attachment for a later pass and is told once; the walk goes on with the others.
 */
export async function uploadMissingAttachments(): Promise<boolean> {
  const notes = readNotes();
  const referenced = notes.some((note) => note.imageRefs.some((ref) => ref?.appData));
  const listed = referenced ? await folderFileIds() : new Set<string>();
  const uploaded = new Map<string, ImageRef[]>(); // note id -> new references
  const left: { id: string; name: string; reason: string }[] = [];
  for (const note of notes) {
    const working = [...note.imageRefs];
    for (const id of note.imageIds) {
      const copy = working.find((ref) => ref?.localId === id && ref.appData);
      if (copy && listed.has(copy.driveFileId)) continue;
      if (Date.now() < ticketsPausedUntil) continue;
      const blob = await loadAttachment(id);
      // One Drive would refuse for its size (an empty file) stays on this computer only, like
      // one whose bytes are elsewhere: it must not stop every later synchronisation.
      if (!blob || !fitsDrive(blob)) continue;
      if (copy && !(await goneFromDrive(copy.driveFileId))) continue;
      const info = attachmentInfo(note, id, blob);
      let ref: ImageRef;
      try {
        ref = await uploadDriveAttachment(blob, info);
      } catch (error) {
        if (!refusesUpload(error)) throw error;
        if (error instanceof BackendRefusal && error.status === 429) ticketsPausedUntil = Date.now() + QUOTA_PAUSE;
        left.push({ id, name: info.name, reason: errorText(error) });
        continue;
      }
      told.delete(id);
      putRef(working, ref);
      uploaded.set(note.id, [...(uploaded.get(note.id) ?? []), ref]);
    }
  }
  tellLeftForLater(left);
  if (uploaded.size === 0) return false;
  const current = readNotes();
  for (const note of current) {
    for (const ref of uploaded.get(note.id) ?? []) {
      if (note.imageIds.includes(ref.localId)) putRef(note.imageRefs, ref);
    }
  }
  writeNotes(current);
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
