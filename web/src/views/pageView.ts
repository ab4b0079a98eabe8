// What the page's wiring needs of the view a window shows.
import type { NoteRecord } from "../store/notes";

export interface PageView {
  /** List windows: render (and with `askForSync` request) the list. */
  refreshList(askForSync?: boolean): Promise<void>;
  /** Draws the notes as this window's list (the board in the board window) and keeps
   *  `context.shownNotes` as copies of them. */
  renderNoteList(notes: NoteRecord[]): void;
  /** A note is being edited inline, or a board or category composer is busy. */
  isEditing(): boolean;
  /** Takes a new category list in this window ("categories-changed"). */
  applyCategories(categories: unknown): void;
  /** `main` and `viewer`: the start-up exchange of the category list. */
  initCategories(): Promise<void>;
  /** Moves a note to another category. */
  moveNoteToCategory(note: NoteRecord, category: string): Promise<void>;
}
