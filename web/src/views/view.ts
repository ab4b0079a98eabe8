// The view every mode starts from, and the list category a window shows.
import { inBackground } from "../background";
import { context } from "../context";
import { shareCategoryState } from "../store/adoptCategories";
import { sync } from "../sync/driver";
import { applyCategories } from "./categories/applyCategories";
import type { PageView } from "./pageView";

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
      await shareCategoryState(context.categoryList);
      // The synchronisation's own list wins at start; a failure keeps the local one.
      await sync.fetchCategories().catch(() => undefined);
    },
    moveNoteToCategory: nothing,
  };
}

/** The category a list shows: the window's own, else the viewer's filter ("" = every category). */
export function listCategory(): string {
  if (context.windowCategory) return context.windowCategory;
  return (document.getElementById("viewerCategory") as HTMLSelectElement | null)?.value ?? "";
}
