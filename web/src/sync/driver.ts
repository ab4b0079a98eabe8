// What the page asks of a synchronisation, and the one chooser that hands each call to the
// driver in force at that moment: the cloud account, the script service or local-only.
import type { ImageRef, NoteRecord } from "../store/notes";
import { cloudDriver } from "./cloud";
import { legacyDriver } from "./legacy";
import { localDriver } from "./local";
import { syncMode } from "./mode";

export interface SyncDriver {
  /** `main`: answers "sync-request". */
  syncOnRequest(): Promise<void>;
  /** `main`: answers "sync-passive-request"; also runs at start-up and when back online. */
  syncPassively(): Promise<void>;
  /** `main`: takes the queued operations to the synchronisation. */
  drainQueue(): Promise<void>;
  /** `main`: answers a board sync request with "sync-board-result". */
  answerBoardSyncRequest(requestId: string): Promise<void>;
  /** Brings the remote notes of one category ("" = every category) into the store. Answers
   *  the notes the list shows now, in the order the merge left them, or null when the list
   *  is to be drawn from the store. */
  refreshCategory(category: string): Promise<NoteRecord[] | null>;
  /** The bytes a remote reference points at, or null when this synchronisation has none. */
  downloadAttachment(ref: ImageRef): Promise<Blob | null>;
  /** A web address the browser can open for a file reference, or null when there is none. */
  fileLink(ref: ImageRef): Promise<string | null>;
  /** The trashed notes the synchronisation keeps apart from the store, or null when its
   *  trash is the store's own. */
  trashNotes(): Promise<unknown[] | null>;
  /** Takes a note out of the synchronisation's trash and answers its copy there, or null
   *  when the restore travels with the queue like any other change. */
  restoreNote(id: string): Promise<Partial<NoteRecord> | null>;
  /** The notes are deleted for good: the synchronisation forgets them too. */
  purgeNotes(ids: string[]): Promise<void>;
}

function activeDriver(): SyncDriver {
  switch (syncMode()) {
    case "cloud":
      return cloudDriver;
    case "legacy":
      return legacyDriver;
    default:
      return localDriver;
  }
}

/** Every operation goes to the driver in force when it is called. */
export const sync: SyncDriver = {
  syncOnRequest: () => activeDriver().syncOnRequest(),
  syncPassively: () => activeDriver().syncPassively(),
  drainQueue: () => activeDriver().drainQueue(),
  answerBoardSyncRequest: (requestId) => activeDriver().answerBoardSyncRequest(requestId),
  refreshCategory: (category) => activeDriver().refreshCategory(category),
  downloadAttachment: (ref) => activeDriver().downloadAttachment(ref),
  fileLink: (ref) => activeDriver().fileLink(ref),
  trashNotes: () => activeDriver().trashNotes(),
  restoreNote: (id) => activeDriver().restoreNote(id),
  purgeNotes: (ids) => activeDriver().purgeNotes(ids),
};
