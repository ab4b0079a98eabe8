// What the queue drain makes of the service's answers: the note record it stores and the
// queue it leaves behind. Pure: the caller reads the store and the queue after the call
// and hands them in.
import type { NoteRecord } from "../../store/notes";
import type { QueueOperation } from "../../store/queue";
import { randomUuid } from "../../store/ids";
import { texts } from "../../texts";
import { checkedServiceFields, checkedServiceNote } from "./serviceNote";

/** A note as the service stored it: at least its id and its revision. */
export type StoredNote = Record<string, unknown> & { id: string; revision: number };

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

/** The first value that is neither missing nor null (an empty list counts as a value). */
function firstPresent<T>(...values: (T | null | undefined)[]): T | undefined {
  return values.find((value) => value !== undefined && value !== null);
}

/** The stored note of a save reply (`needsId`: the whole note) or an update reply (the fields
 *  it sent), checked. A reply without one is a failure: adopting it would leave the note
 *  without an id, or the next update without a revision to send. */
export function readStoredNote(reply: unknown, needsId: boolean): StoredNote {
  const ok =
    isObject(reply) &&
    Number.isSafeInteger(reply.revision) &&
    (!needsId || (typeof reply.id === "string" && reply.id !== ""));
  if (!ok) throw texts.serviceNoteMissing();
  return (needsId ? checkedServiceNote(reply) : checkedServiceFields(reply)) as StoredNote;
}

export function hasFurtherEntries(queue: readonly QueueOperation[], operationId: string, noteId: string): boolean {
  return queue.some((entry) => entry.operationId !== operationId && entry.noteId === noteId);
}

/** Fields in which the local copy wins while more of its changes are queued or it is in the trash. */
const LOCAL_FIELDS = ["content", "category", "tags", "pinned", "archived", "updatedAt", "sortOrder"] as const;

/** The stored note after its create: the service's record under the service's id and
 *  revision, with what only this device knows of kept. `sent` is the note as it was sent. */
export function createdRecord(reply: StoredNote, stored: NoteRecord, sent: NoteRecord, keepLocal: boolean): NoteRecord {
  const local = keepLocal ? Object.fromEntries(LOCAL_FIELDS.map((field) => [field, stored[field]])) : {};
  return {
    ...(reply as unknown as NoteRecord),
    ...local,
    id: reply.id,
    revision: reply.revision,
    imageIds: firstPresent(stored.imageIds, sent.imageIds) ?? [],
    imageRefs: firstPresent(reply.imageRefs as NoteRecord["imageRefs"], stored.imageRefs, sent.imageRefs) ?? [],
    imageLayouts: firstPresent(stored.imageLayouts, sent.imageLayouts) ?? {},
    attachmentMeta: firstPresent(stored.attachmentMeta, sent.attachmentMeta) ?? {},
    textStyle: firstPresent(stored.textStyle, sent.textStyle)!,
  };
}

/** The queue after a create: the entry gone, the note's later entries on the service's id,
 *  and a delete appended when the note went to the trash meanwhile. */
export function queueAfterCreate(
  queue: readonly QueueOperation[],
  entry: { operationId: string; localId: string },
  serviceId: string,
  trashedMeanwhile: boolean,
): QueueOperation[] {
  const next = queue
    .filter((operation) => operation.operationId !== entry.operationId)
    .map((operation): QueueOperation => (operation.noteId === entry.localId ? { ...operation, noteId: serviceId } : operation));
  const deleteQueued = next.some((operation) => operation.kind === "delete" && operation.noteId === serviceId);
  if (trashedMeanwhile && !deleteQueued) next.push({ operationId: randomUuid(), kind: "delete", noteId: serviceId });
  return next;
}

/** The fields an update reply lays over the stored note. While later changes of the note
 *  are queued or it is in the trash, only the revision and the references. */
export function updatePatch(reply: StoredNote, sent: NoteRecord, keepLocal: boolean): Partial<NoteRecord> {
  const imageRefs = firstPresent(reply.imageRefs as NoteRecord["imageRefs"], sent.imageRefs) ?? [];
  if (keepLocal) return { revision: reply.revision, imageRefs };
  return {
    ...(reply as Partial<NoteRecord>),
    imageIds: firstPresent(sent.imageIds) ?? [],
    imageRefs,
    imageLayouts: firstPresent(sent.imageLayouts) ?? {},
    attachmentMeta: firstPresent(sent.attachmentMeta) ?? {},
    textStyle: sent.textStyle,
  };
}
