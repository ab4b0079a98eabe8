// Operations that views and synchronisation drivers provide. The page's wiring calls them
// only through `operations`; a module that implements one registers it at start-up, so new
// parts plug in without rewiring. Until then each does the least that keeps the page sound.
import { context } from "./context";
import type { NoteRecord } from "./store/notes";

export interface PageOperations {
  /** List windows: render (and with `askForSync` request) the list. */
  refreshList(askForSync?: boolean): Promise<void>;
  /** Draws the notes as this window's list (the board in the board window) and keeps
   *  `context.shownNotes` as copies of them. */
  renderNoteList(notes: NoteRecord[]): void;
  /** A note is being edited inline, or a board or category composer is busy. */
  isEditing(): boolean;
  /** `main`: answers "sync-request". */
  syncOnRequest(): Promise<void>;
  /** `main`: answers "sync-passive-request" and runs at start-up and when back online. */
  syncPassively(): Promise<void>;
  /** `main`: takes the queued operations to the configured synchronisation. */
  drainQueue(): Promise<void>;
  /** `main`: answers a board sync request with "sync-board-result". */
  answerBoardSyncRequest(requestId: string): Promise<void>;
  /** The bytes of a Drive file of the connected account. */
  downloadDriveAttachment(driveFileId: string): Promise<Blob>;
  /** Takes a new category list in this window ("categories-changed"). */
  applyCategories(categories: unknown): void;
  /** `main` and `viewer`: the start-up exchange of the category list. */
  initCategories(): Promise<void>;
  /** Moves a note to another category. */
  moveNoteToCategory(note: NoteRecord, category: string): Promise<void>;
  /** Restores this window's saved geometry and starts saving it. */
  initWindowGeometry(): Promise<void>;
  /** Loads the text style of the quick text box. */
  loadQuickStyle(): void;
  /** Loads the text style of the category composer. */
  loadComposerStyle(): void;
}

const nothing = async (): Promise<void> => undefined;

export const operations: PageOperations = {
  refreshList: nothing,
  renderNoteList: (notes) => {
    context.shownNotes = notes.map((note) => ({ ...note }));
  },
  isEditing: () =>
    typeof document !== "undefined" && document.querySelector("#notesList .viewer-note.editing, #boardArea .viewer-note.editing") !== null,
  syncOnRequest: nothing,
  syncPassively: nothing,
  drainQueue: nothing,
  answerBoardSyncRequest: nothing,
  downloadDriveAttachment: async () => {
    throw "Google Drive 동기화를 사용할 수 없습니다.";
  },
  applyCategories: () => undefined,
  initCategories: nothing,
  moveNoteToCategory: nothing,
  initWindowGeometry: nothing,
  loadQuickStyle: () => undefined,
  loadComposerStyle: () => undefined,
};

export function registerOperations(provided: Partial<PageOperations>): void {
  Object.assign(operations, provided);
}

/** Runs an operation without waiting for it; a failure, thrown or rejected, is only logged. */
export function inBackground(call: () => Promise<void>): void {
  Promise.resolve().then(call).catch((error) => console.warn(error));
}
