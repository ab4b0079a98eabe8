// Local-only mode: notes stay on this computer, so there is nothing to send or fetch. A board's
// sync request is still answered: with the word that no account is connected.
import { isLocalNoteId } from "../store/ids";
import { readSentCreates } from "../store/pageState";
import type { QueueOperation } from "../store/queue";
import { answerWithoutAccount } from "./boardAnswer";
import type { SyncDriver } from "./syncDriver";

/** Nothing drains the queue here, so it keeps no work on a note made here that no
 *  synchronisation has received: one set up later finds every such note in the store by its
 *  local id (the script service's drain queues their creates, a cloud pass takes every note
 *  Drive has not seen). Work on a note a synchronisation holds stays for when one is set up
 *  again, as does every operation of a note whose create the script service may have taken
 *  without its answer coming in. */
function keptOperations(operations: readonly QueueOperation[]): QueueOperation[] {
  const mayBeSent = new Set(readSentCreates().map((sent) => sent.noteId));
  return operations.filter((operation) => !isLocalNoteId(operation.noteId) || mayBeSent.has(operation.noteId));
}

const nothing = async (): Promise<void> => undefined;

export const localDriver: SyncDriver = {
  syncOnRequest: nothing,
  syncPassively: nothing,
  drainQueue: nothing,
  answerBoardSyncRequest: answerWithoutAccount,
  refreshCategory: async () => null,
  downloadAttachment: async () => null,
  fileLink: async () => null,
  // The trash is the store's own; restores and purges stay on this computer.
  trashNotes: async () => null,
  restoreNote: async () => null,
  purgeNotes: nothing,
  fetchCategories: nothing,
  saveCategories: async () => null,
  keptOperations,
  remoteSide: () => "none",
  fileAccess: () => "none",
};
