// The operation queue: every local change another device must learn of, oldest first.
// Only `main` drains it, through whichever synchronisation is configured.
import { emitEvent } from "../shell";
import { notePageStateChange } from "./backup";
import { randomUuid } from "./ids";
import { readNotes, type NoteRecord } from "./notes";
import { QUEUE_KEY } from "./pageState";
import { readJson } from "./storage";
import { isDefaultTextStyle, normalizeTextStyle } from "./textStyle";

export { QUEUE_KEY };
export const TEXT_STYLE_PASS_KEY = "plumquill-text-style-sync-v1";

export type QueueOperation =
  | { operationId: string; kind: "create" | "update"; note: NoteRecord }
  | { operationId: string; kind: "delete" | "restore"; noteId: string };

/** Whether a value read from outside (a backup) is an operation the drains can send. */
export function isQueueOperation(value: unknown): value is QueueOperation {
  if (value === null || typeof value !== "object") return false;
  const { operationId, kind, note, noteId } = value as Record<string, unknown>;
  if (typeof operationId !== "string") return false;
  if (kind === "create" || kind === "update") {
    return note !== null && typeof note === "object" && typeof (note as { id?: unknown }).id === "string";
  }
  return (kind === "delete" || kind === "restore") && typeof noteId === "string";
}

export function readQueue(): QueueOperation[] {
  const queue = readJson(QUEUE_KEY);
  return Array.isArray(queue) ? (queue as QueueOperation[]) : [];
}

/** Stores the queue; the next backup carries it. */
export function writeQueue(queue: QueueOperation[]): void {
  localStorage.setItem(QUEUE_KEY, JSON.stringify(queue));
  notePageStateChange();
}

export function operationNoteId(operation: QueueOperation): string {
  return "note" in operation ? operation.note?.id : operation.noteId;
}

export function queuedNoteIds(): Set<string> {
  return new Set(readQueue().map(operationNoteId));
}

export function dropOperation(operationId: string): void {
  const queue = readQueue();
  const rest = queue.filter((operation) => operation.operationId !== operationId);
  if (rest.length !== queue.length) writeQueue(rest);
}

export function refreshQueuedAttachments(note: NoteRecord): void {
  let changed = false;
  const queue = readQueue().map((operation) => {
    if (!("note" in operation) || operation.note?.id !== note.id) return operation;
    changed = true;
    return {
      ...operation,
      note: {
        ...operation.note,
        imageIds: note.imageIds ?? [],
        imageRefs: note.imageRefs ?? [],
        attachmentMeta: note.attachmentMeta ?? {},
      },
    };
  });
  if (changed) writeQueue(queue);
}

export function newOperation(kind: "create" | "update", note: NoteRecord): QueueOperation;
export function newOperation(kind: "delete" | "restore", noteId: string): QueueOperation;
export function newOperation(kind: QueueOperation["kind"], subject: NoteRecord | string): QueueOperation {
  const operationId = randomUuid();
  return kind === "create" || kind === "update"
    ? { operationId, kind, note: structuredClone(subject as NoteRecord) }
    : { operationId, kind, noteId: subject as string };
}

/** Queues one operation (an update replaces a queued update of the same note in place). */
export function enqueueOperation(operation: QueueOperation): void {
  enqueueOperations([operation]);
}

/** Queues operations in their order as `enqueueOperation` would one by one, with one read and
 *  one write of the queue and one "sync-schedule" notice for them all. */
export function enqueueOperations(operations: readonly QueueOperation[]): void {
  if (operations.length === 0) return;
  const queue = readQueue();
  const updateAt = new Map<string, number>();
  queue.forEach((queued, index) => {
    if (queued.kind === "update" && !updateAt.has(operationNoteId(queued))) updateAt.set(operationNoteId(queued), index);
  });
  for (const operation of operations) {
    const noteId = operationNoteId(operation);
    const index = operation.kind === "update" ? updateAt.get(noteId) : undefined;
    if (index !== undefined) {
      queue[index] = operation;
    } else {
      if (operation.kind === "update" && !updateAt.has(noteId)) updateAt.set(noteId, queue.length);
      queue.push(operation);
    }
  }
  writeQueue(queue);
  void askForDrain();
}

/** "sync-schedule": `main` takes the queue to the synchronisation 5 s after the last one. */
export const askForDrain = (): Promise<void> => emitEvent("sync-schedule").catch(() => undefined);

function hasQueuedChange(queue: QueueOperation[], noteId: string): boolean {
  return queue.some((operation) => "note" in operation && operation.note?.id === noteId);
}

function appendUpdates(select: (note: NoteRecord) => NoteRecord | null): void {
  const queue = readQueue();
  let appended = false;
  for (const note of readNotes()) {
    if (hasQueuedChange(queue, note.id)) continue;
    const copy = select(note);
    if (copy) {
      queue.push(newOperation("update", copy));
      appended = true;
    }
  }
  if (appended) writeQueue(queue);
}

/** Start-up pass: notes with an attachment that was never uploaded get an update queued. */
export function queueUnsyncedAttachments(): void {
  appendUpdates((note) => {
    const referenced = new Set(note.imageRefs.map((ref) => ref?.localId));
    return note.imageIds.some((id) => !referenced.has(id)) ? note : null;
  });
}

/** One-time pass: notes with a non-default text style get an update queued. */
export function migrateTextStylesOnce(): void {
  if (localStorage.getItem(TEXT_STYLE_PASS_KEY) === "done") return;
  appendUpdates((note) => {
    const style = normalizeTextStyle(note.textStyle);
    return isDefaultTextStyle(style) ? null : { ...note, textStyle: style };
  });
  localStorage.setItem(TEXT_STYLE_PASS_KEY, "done");
}
