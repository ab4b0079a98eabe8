// The operation queue: every local change another device must learn of, oldest first.
// Only `main` drains it, through whichever synchronisation is configured.
import { emitEvent } from "../shell";
import { notePageStateChange } from "./backup";
import { randomUuid } from "./ids";
import { readNotes, type NoteRecord } from "./notes";
import { QUEUE_KEY } from "./pageState";
import { readJson, singleByteText, storageFailure } from "./storage";
import { isDefaultTextStyle, normalizeTextStyle } from "./textStyle";

export { QUEUE_KEY };
export const TEXT_STYLE_PASS_KEY = "plumquill-text-style-sync-v1";

/** One queued change: which note, and what kind of change. The note itself stays in the
 *  store alone, and the synchronisation sends it as it stands then: a queue that held a copy
 *  of every changed note would need as much room as the store, and a reorder of a long list
 *  would not fit beside it. An update names the fields it changed. */
export type QueueOperation =
  | { operationId: string; kind: "create" | "delete" | "restore"; noteId: string }
  | { operationId: string; kind: "update"; noteId: string; fields: string[] };

export type UpdateField = "content" | "textStyle" | "attachments" | "category" | "sortOrder";

const KINDS = new Set(["create", "update", "delete", "restore"]);
const isText = (value: unknown): value is string => typeof value === "string";

/** The operation a stored or backed-up entry stands for, or null when it is none. An entry
 *  written before the queue named notes by id alone carries a copy of its note: its id
 *  names the note, and an update of it changed every field of that copy. */
export function queueOperation(value: unknown): QueueOperation | null {
  if (value === null || typeof value !== "object") return null;
  const { operationId, kind, note, noteId, fields } = value as Record<string, unknown>;
  if (!isText(operationId) || !isText(kind) || !KINDS.has(kind)) return null;
  const copy = note !== null && typeof note === "object" ? (note as Record<string, unknown>) : null;
  const id = isText(noteId) ? noteId : copy && isText(copy.id) ? copy.id : null;
  if (id === null) return null;
  if (kind !== "update") return { operationId, kind: kind as "create" | "delete" | "restore", noteId: id };
  const changed = Array.isArray(fields) ? fields.filter(isText) : copy ? Object.keys(copy).filter((key) => key !== "id") : [];
  return { operationId, kind, noteId: id, fields: changed };
}

export function readQueue(): QueueOperation[] {
  const queue = readJson(QUEUE_KEY);
  return Array.isArray(queue) ? queue.map(queueOperation).filter((operation) => operation !== null) : [];
}

/** Stores the queue; the next backup carries it. A full store throws the store's words and
 *  leaves the queue as it was. */
export function writeQueue(queue: QueueOperation[]): void {
  storeQueueText(JSON.stringify(queue));
}

/** Stores the queue's text, as `writeQueue` stores a queue. */
export function storeQueueText(text: string): void {
  try {
    localStorage.setItem(QUEUE_KEY, singleByteText(text));
  } catch (error) {
    throw storageFailure(error);
  }
  notePageStateChange();
}

export const operationNoteId = (operation: QueueOperation): string => operation.noteId;

export function queuedNoteIds(): Set<string> {
  return new Set(readQueue().map(operationNoteId));
}

export function dropOperation(operationId: string): void {
  const queue = readQueue();
  const rest = queue.filter((operation) => operation.operationId !== operationId);
  if (rest.length !== queue.length) writeQueue(rest);
}

export function newOperation(kind: "create" | "delete" | "restore", noteId: string): QueueOperation;
export function newOperation(kind: "update", noteId: string, fields: readonly UpdateField[]): QueueOperation;
export function newOperation(kind: QueueOperation["kind"], noteId: string, fields: readonly string[] = []): QueueOperation {
  const operationId = randomUuid();
  return kind === "update" ? { operationId, kind, noteId, fields: [...fields] } : { operationId, kind, noteId };
}

/** The queue with the operations added in their order: an update takes the place of a queued
 *  update of the same note, and then names the fields of both. */
function withOperations(queue: readonly QueueOperation[], operations: readonly QueueOperation[]): QueueOperation[] {
  const next = [...queue];
  const updateAt = new Map<string, number>();
  next.forEach((queued, index) => {
    if (queued.kind === "update" && !updateAt.has(queued.noteId)) updateAt.set(queued.noteId, index);
  });
  for (const operation of operations) {
    const index = operation.kind === "update" ? updateAt.get(operation.noteId) : undefined;
    const queued = index === undefined ? undefined : next[index];
    if (index !== undefined && queued?.kind === "update" && operation.kind === "update") {
      next[index] = { ...operation, fields: [...new Set([...queued.fields, ...operation.fields])] };
    } else {
      if (operation.kind === "update") updateAt.set(operation.noteId, next.length);
      next.push(operation);
    }
  }
  return next;
}

/** Which queued work the synchronisation in force keeps; the page's wiring names it
 *  (`keepOperationsWith`). Until then, and where nothing names it, every operation. */
let keptOperations = (operations: readonly QueueOperation[]): QueueOperation[] => [...operations];

export function keepOperationsWith(rule: (operations: readonly QueueOperation[]) => QueueOperation[]): void {
  keptOperations = rule;
}

/** The queue's text as it is (null when there is none) and with the operations added in
 *  their order, those the synchronisation in force keeps, for a change that stores it later;
 *  null when it keeps none of them. */
export function queueTextWith(operations: readonly QueueOperation[]): { before: string | null; text: string } | null {
  const kept = keptOperations(operations);
  if (kept.length === 0) return null;
  return { before: localStorage.getItem(QUEUE_KEY), text: JSON.stringify(withOperations(readQueue(), kept)) };
}

/** `main` at start-up: queued work the synchronisation in force does not keep (left by an
 *  earlier version, or from before a synchronisation was removed) leaves the queue. */
export function dropUnkeptOperations(): void {
  const queue = readQueue();
  const kept = keptOperations(queue);
  if (kept.length !== queue.length) writeQueue(kept);
}

/** "sync-schedule": `main` takes the queue to the synchronisation 5 s after the last one. */
export const askForDrain = (): Promise<void> => emitEvent("sync-schedule").catch(() => undefined);

const hasQueuedChange = (queue: QueueOperation[], noteId: string): boolean =>
  queue.some((operation) => (operation.kind === "create" || operation.kind === "update") && operation.noteId === noteId);

function appendUpdates(field: UpdateField, needsUpdate: (note: NoteRecord) => boolean): void {
  const queue = readQueue();
  const appended = keptOperations(
    readNotes()
      .filter((note) => !hasQueuedChange(queue, note.id) && needsUpdate(note))
      .map((note) => newOperation("update", note.id, [field])),
  );
  if (appended.length > 0) writeQueue([...queue, ...appended]);
}

/** Start-up pass: notes with an attachment that was never uploaded get an update queued. */
export function queueUnsyncedAttachments(): void {
  appendUpdates("attachments", (note) => {
    const referenced = new Set(note.imageRefs.map((ref) => ref?.localId));
    return note.imageIds.some((id) => !referenced.has(id));
  });
}

/** One-time pass: notes with a non-default text style get an update queued. */
export function migrateTextStylesOnce(): void {
  if (localStorage.getItem(TEXT_STYLE_PASS_KEY) === "done") return;
  appendUpdates("textStyle", (note) => !isDefaultTextStyle(normalizeTextStyle(note.textStyle)));
  localStorage.setItem(TEXT_STYLE_PASS_KEY, "done");
}
