// What the page's wiring needs of the view a window shows, and the list category it shows.
import { invokeCommand } from "../shell";
import { inBackground } from "../background";
import { context } from "../context";
import type { NoteRecord } from "../store/notes";
import { fetchServiceCategories } from "../sync/legacy/categories";
import { syncMode } from "../sync/mode";
import { applyCategories } from "./categories/applyCategories";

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

const nothing = async (): Promise<void> => undefined;

/** What every view does until its own module draws more: it keeps the shown notes. */
export function baseView(): PageView {
  return {
    refreshList: nothing,
    renderNoteList: (notes) => {
      context.shownNotes = notes.map((note) => ({ ...note }));
    },
    isEditing: () => document.querySelector("#notesList .viewer-note.editing, #boardArea .viewer-note.editing") !== null,
    applyCategories(categories) {
      inBackground(() => applyCategories(categories, this));
    },
    initCategories: async () => {
      await invokeCommand("set_category_state", { categories: context.categoryList });
      // The script service's list wins at start; a failure keeps the local one.
      if (syncMode() === "legacy") await fetchServiceCategories().catch(() => undefined);
    },
    moveNoteToCategory: nothing,
  };
}

/** The category a list shows: the window's own, else the viewer's filter ("" = every category). */
export function listCategory(): string {
  if (context.windowCategory) return context.windowCategory;
  return (document.getElementById("viewerCategory") as HTMLSelectElement | null)?.value ?? "";
}
