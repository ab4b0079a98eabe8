// What the page asks of a synchronisation: the cloud account, the script service or local-only
// each answer it their own way.
import type { CategoryConfig } from "../store/categories";
import type { ImageRef, NoteRecord } from "../store/notes";
import type { QueueOperation } from "../store/queue";

/** Where the remote side of a window's notes comes from: nowhere (the notes stay on this
 *  computer); `main`'s pass over the whole store, which a window asks for with
 *  "sync-request"; or a list window's fetch of its own category, after `main` took the queue. */
export type RemoteSide = "none" | "main" | "list";

/** How a note's file that is not on this computer reaches the user: downloaded through the
 *  synchronisation, opened in the browser through a web link, or not at all. */
export type FileAccess = "download" | "link" | "none";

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
  /** `main` and the viewer at start-up: the synchronisation's own category list, taken when
   *  it differs from this window's. Rejects with the failure; the local list then stays. */
  fetchCategories(): Promise<void>;
  /** A list saved in the category manager: answers the list the synchronisation keeps in its
   *  place (to be taken as it is), or null when the list is kept on this computer, marked for
   *  the next pass where a pass carries it. */
  saveCategories(categories: CategoryConfig[]): Promise<CategoryConfig[] | null>;
  /** Of these operations, those the queue keeps for this synchronisation (in their order). */
  keptOperations(operations: readonly QueueOperation[]): QueueOperation[];
  remoteSide(): RemoteSide;
  fileAccess(ref: ImageRef): FileAccess;
}
