// The queue drain to the script service: in `main`, the head of the queue one entry at a
// time, strictly in order. Every wait lets other windows change the store and the queue, so
// both are read again after each command and entries are found by id, never by position.
import { STALE_UPDATE_REFUSAL } from "../../constants";
import { emitEvent, invokeCommand } from "../../shell";
import { errorText } from "../../errors";
import { context } from "../../context";
import { writePendingBackup } from "../../store/backup";
import { isLocalNoteId } from "../../store/ids";
import { recordRename } from "../../store/renames";
import { storedNote } from "../../store/noteChange";
import { broadcastLocalNotes, patchNote, readNotes, writeNotes, type NoteRecord } from "../../store/notes";
import { dropOperation, newOperation, readQueue, writeQueue, type QueueOperation } from "../../store/queue";
import { normalizeTextStyle } from "../../store/textStyle";
import { texts } from "../../texts";
import { scheduleQueueRetry } from "../drainTimer";
import { clearSyncError, storeSyncError } from "../lastError";
import { report } from "../reports";
import { legacyCredentials, type LegacyCredentials } from "../mode";
import { createdRecord, hasFurtherEntries, queueAfterCreate, readStoredNote, updatePatch } from "./adopt";
import { forgetUnsentPurges, purgedOnItsWay, sendServicePurges, servicePurgesWaiting } from "./purges";
import { checkedServiceFields } from "./serviceNote";
import { earlierCopy, forgetSentCreate, forgetSettledCreates, recordSentCreate } from "./sentCreates";
import { protectedNoteIds, refusedForGood, setAside } from "./setAside";
import { uploadLegacyAttachments } from "./uploads";


let draining = false;

/** True while a pass runs: `main`'s refresh does not start meanwhile. */
export const isDraining = (): boolean => draining;

function noteArguments(note: NoteRecord): Record<string, unknown> {
  return {
    category: note.category,
    content: note.content,
    imageRefs: note.imageRefs ?? [],
    textStyle: normalizeTextStyle(note.textStyle),
  };
}

/** The note as it stands now, its attachments uploaded; null when it left the store (a purge
 *  takes its entries with it, so nothing is left to send). */
async function noteToSend(id: string, credentials: LegacyCredentials): Promise<NoteRecord | null> {
  const note = storedNote(id);
  if (!note) return null;
  await uploadLegacyAttachments(note, credentials);
  return note;
}

async function sendCreate(entry: QueueOperation, credentials: LegacyCredentials): Promise<void> {
  const localId = entry.noteId;
  const sent = await noteToSend(localId, credentials);
  if (!sent) return dropOperation(entry.operationId);
  // Sent before, and its answer never came in: the service may hold the note already.
  let answer = await earlierCopy(entry.operationId, credentials);
  if (answer === null) {
    await recordSentCreate(entry.operationId, sent);
    answer = await invokeCommand("save_to_google", { ...credentials, ...noteArguments(sent) });
  }
  const reply = readStoredNote(answer, true);
  const notes = readNotes();
  const queue = readQueue();
  const index = notes.findIndex((note) => note.id === localId);
  const stored = index >= 0 ? notes[index] : undefined;
  const furtherEntries = hasFurtherEntries(queue, entry.operationId, localId);
  if (stored) notes[index] = createdRecord(reply, stored, sent, stored.archived || furtherEntries);
  // Purged here while the create was on its way: the service's copy goes too, before the
  // create leaves the queue. A note missing for any other reason is not the user's doing:
  // it comes back as the service stored it.
  else if (!purgedOnItsWay(localId, reply.id)) notes.unshift(createdRecord(reply, sent, sent, furtherEntries));
  recordRename(localId, reply.id);
  writeNotes(notes);
  writeQueue(queueAfterCreate(queue, { operationId: entry.operationId, localId }, reply.id, stored?.archived === true));
}

async function sendUpdate(entry: QueueOperation, credentials: LegacyCredentials): Promise<void> {
  const note = await noteToSend(entry.noteId, credentials);
  if (!note) return dropOperation(entry.operationId);
  const sent = await invokeCommand("update_google_note", {
    ...credentials,
    ...noteArguments(note),
    id: note.id,
    tags: note.tags,
    pinned: note.pinned,
    archived: note.archived,
    revision: note.revision,
    sortOrder: note.sortOrder,
  });
  const reply = readStoredNote(sent, false);
  const queue = readQueue();
  const stored = storedNote(note.id);
  const keepLocal = stored?.archived === true || hasFurtherEntries(queue, entry.operationId, note.id);
  patchNote(note.id, updatePatch(reply, note, keepLocal));
  dropOperation(entry.operationId);
}

async function sendDelete(entry: QueueOperation, credentials: LegacyCredentials): Promise<void> {
  // The note was archived in the store when the delete was queued; nothing changes there.
  if (!isLocalNoteId(entry.noteId)) await invokeCommand("delete_google_note", { ...credentials, id: entry.noteId });
  dropOperation(entry.operationId);
}

async function sendRestore(entry: QueueOperation, credentials: LegacyCredentials): Promise<void> {
  if (!isLocalNoteId(entry.noteId)) {
    const reply = await invokeCommand("restore_google_note", { ...credentials, id: entry.noteId });
    // A delete queued behind the restore wins: the note stays in the trash here.
    const deleteQueued = readQueue().some(
      (operation) => operation.operationId !== entry.operationId && operation.kind === "delete" && operation.noteId === entry.noteId,
    );
    if (!deleteQueued) patchNote(entry.noteId, { ...checkedServiceFields(reply), archived: false });
  }
  dropOperation(entry.operationId);
}

function send(entry: QueueOperation, credentials: LegacyCredentials): Promise<void> {
  switch (entry.kind) {
    case "create":
      return sendCreate(entry, credentials);
    case "update":
      return sendUpdate(entry, credentials);
    case "delete":
      return sendDelete(entry, credentials);
    case "restore":
      return sendRestore(entry, credentials);
  }
}

/** Handles the head entry; a stale update is dropped and counts as done. */
async function handle(entry: QueueOperation, credentials: LegacyCredentials): Promise<void> {
  try {
    await send(entry, credentials);
  } catch (error) {
    const text = errorText(error);
    if (entry.kind === "update" && text.includes(STALE_UPDATE_REFUSAL)) {
      // The note keeps its local content until a refresh brings the service's copy.
      console.warn(`PlumQuill stale update skipped: ${entry.noteId}`);
      dropOperation(entry.operationId);
    } else if (refusedForGood(entry, text)) setAside(entry, text);
    else throw error;
  }
  if (entry.kind === "create") forgetSentCreate(entry.operationId);
  clearSyncError();
  // What the service has taken is on disk before the next entry goes: a crash must not send
  // it again. A backup that fails holds nothing back; the next one carries it.
  await writePendingBackup().catch(() => undefined);
  await broadcastLocalNotes();
}

/** A failed pass: the entry stays at the head and the drain tries again in 30 s. */
function failPass(error: unknown): void {
  const text = errorText(error);
  storeSyncError(text);
  report.statusLine(texts.syncRetryScheduled());
  console.warn("PlumQuill background sync failed", error);
  emitEvent("sync-diagnostic", text).catch(() => undefined);
  scheduleQueueRetry();
}

/** How many creates of notes never sent are queued at a time: the queue of a store near its
 *  ceiling must still fit beside it. */
const UNSENT_BATCH = 50;

/** Notes made here that the service never received and the queue does not name (saved while
 *  no synchronisation was set up, which queues nothing for them) get their creates, oldest
 *  first; a note set aside stays as it is. Answers whether any were queued. */
function queueUnsentNotes(): boolean {
  const named = protectedNoteIds();
  const unsent = readNotes().filter((note) => isLocalNoteId(note.id) && !named.has(note.id));
  if (unsent.length === 0) return false;
  const creates = unsent.slice(-UNSENT_BATCH).reverse().map((note) => newOperation("create", note.id));
  writeQueue([...readQueue(), ...creates]);
  return true;
}

/** The head of the queue; once the queue is empty, that of the next notes never sent. */
function headEntry(): QueueOperation {
  const head = readQueue()[0];
  return head || !queueUnsentNotes() ? head : readQueue()[0];
}

/** One pass over the queue, until it is empty or an entry fails; the service's copies of
 *  notes purged here go first. */
export async function drainQueue(): Promise<void> {
  if (context.label !== "main" || draining) return;
  const credentials = legacyCredentials();
  if (!credentials) return;
  draining = true;
  try {
    forgetUnsentPurges();
    forgetSettledCreates();
    for (;;) {
      try {
        const entry = headEntry();
        if (!entry && !servicePurgesWaiting()) return;
        if (servicePurgesWaiting()) {
          await sendServicePurges(credentials);
          clearSyncError();
        } else await handle(entry, credentials);
      } catch (error) {
        failPass(error);
        return;
      }
    }
  } finally {
    draining = false;
  }
}
