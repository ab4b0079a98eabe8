// The trash: notes with `archived` set. How its list is put together, how a note comes back
// out of it and what a purge leaves of the store, the queue and the attachment files.
import { deleteAttachment } from "./attachments";
import { readNotes, type NoteRecord } from "./notes";
import { operationNoteId, type QueueOperation } from "./queue";
import { readJson } from "./storage";

export const PURGED_IDS_KEY = "plumquill-cloud-purge-ids-v1";
export const PURGED_ATTACHMENTS_KEY = "plumquill-purged-attachments-v1";

const isNote = (value: unknown): value is NoteRecord => value !== null && typeof value === "object";

export function localTrash(notes: readonly NoteRecord[]): NoteRecord[] {
  return notes.filter((note) => note.archived === true);
}

/** The service's trashed notes followed by the local ones, one entry per id: a local note
 *  takes the place of the service's note of the same id. Every entry is archived. */
export function mergeTrash(service: readonly unknown[], local: readonly NoteRecord[]): NoteRecord[] {
  const localById = new Map(local.map((note) => [note.id, note]));
  const merged: NoteRecord[] = [];
  const seen = new Set<string>();
  for (const note of [...service.filter(isNote), ...local]) {
    if (seen.has(note.id)) continue;
    seen.add(note.id);
    merged.push({ ...(localById.get(note.id) ?? note), archived: true });
  }
  return merged;
}

/** The note put back into the store: a stored note of its id is rebuilt by `make` from what
 *  is stored, else the note goes to the front. */
export function putBack(
  notes: readonly NoteRecord[],
  id: string,
  make: (stored: NoteRecord | undefined) => NoteRecord,
): NoteRecord[] {
  const index = notes.findIndex((note) => note.id === id);
  if (index < 0) return [make(undefined), ...notes];
  const next = [...notes];
  next[index] = make(notes[index]);
  return next;
}

/** The ids a purge confirmation asks about: empty ones and repeats left out. */
export function purgeIds(ids: readonly unknown[]): string[] {
  return [...new Set(ids.filter((id): id is string => typeof id === "string" && id !== ""))];
}

/** The ids the script service knows: a "local-" note was never created there. */
export function serviceIds(ids: readonly string[]): string[] {
  return ids.filter((id) => !id.startsWith("local-"));
}

export interface PurgeResult {
  notes: NoteRecord[];
  queue: QueueOperation[];
  /** Attachment files of the purged notes that no remaining note refers to. */
  attachmentIds: string[];
}

function attachmentsOf(note: NoteRecord): string[] {
  const own = Array.isArray(note.imageIds) ? note.imageIds : [];
  const referenced = (Array.isArray(note.imageRefs) ? note.imageRefs : []).map((ref) => ref?.localId);
  return [...own, ...referenced].filter((id): id is string => typeof id === "string" && id !== "");
}

/** The store without the purged notes, the queue without their operations, and the
 *  attachment files that may go with them. */
export function purged(
  notes: readonly NoteRecord[],
  queue: readonly QueueOperation[],
  purgedEntries: readonly NoteRecord[],
  ids: readonly string[],
): PurgeResult {
  const gone = new Set(ids);
  const remaining = notes.filter((note) => !gone.has(note.id));
  const kept = new Set(remaining.flatMap(attachmentsOf));
  const attachmentIds = [
    ...new Set(purgedEntries.filter((note) => gone.has(note.id)).flatMap((note) => (Array.isArray(note.imageIds) ? note.imageIds : []))),
  ].filter((id) => typeof id === "string" && id !== "" && !kept.has(id));
  return {
    notes: remaining,
    queue: queue.filter((operation) => !gone.has(operationNoteId(operation))),
    attachmentIds,
  };
}

/** The ids stored under a key: a list of non-empty texts, else none. */
function storedIds(key: string): string[] {
  let stored: unknown;
  try {
    stored = readJson(key);
  } catch {
    return [];
  }
  return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string" && id !== "") : [];
}

/** The ids purged while a cloud login exists and not yet synchronised. */
export function readPurgedIds(): string[] {
  return storedIds(PURGED_IDS_KEY);
}

/** Adds ids to the purged list, each once. */
export function rememberPurgedIds(ids: readonly string[]): void {
  localStorage.setItem(PURGED_IDS_KEY, JSON.stringify([...new Set([...readPurgedIds(), ...ids])]));
}

/**
 * Marks the attachment files of purged notes for deletion at the next start of `main`. A
 * purge reaches disk in local storage only some hundred milliseconds later, and its backup
 * after it: a crash before then brings the purged note back, and it must find its files.
 * Stored before the purge itself, so that a crash can leave files behind but never take
 * them from a note that comes back.
 */
export function releaseAttachments(ids: readonly string[]): void {
  if (ids.length === 0) return;
  localStorage.setItem(PURGED_ATTACHMENTS_KEY, JSON.stringify([...new Set([...storedIds(PURGED_ATTACHMENTS_KEY), ...ids])]));
}

/** `main` at start-up, after the store took in the newest backup: deletes the released files
 *  that no note refers to any more. A file that could not be deleted stays marked. */
export async function deleteReleasedAttachments(): Promise<void> {
  const released = storedIds(PURGED_ATTACHMENTS_KEY);
  if (released.length === 0) return;
  const kept = new Set(readNotes().flatMap(attachmentsOf));
  const results = await Promise.allSettled(released.filter((id) => !kept.has(id)).map((id) => deleteAttachment([id]).then(() => id)));
  const deleted = new Set(results.flatMap((result) => (result.status === "fulfilled" ? [result.value] : [])));
  const handled = new Set(released.filter((id) => kept.has(id) || deleted.has(id)));
  // Marks added meanwhile by a purge in another window stay.
  const left = storedIds(PURGED_ATTACHMENTS_KEY).filter((id) => !handled.has(id));
  if (left.length > 0) localStorage.setItem(PURGED_ATTACHMENTS_KEY, JSON.stringify(left));
  else localStorage.removeItem(PURGED_ATTACHMENTS_KEY);
}
