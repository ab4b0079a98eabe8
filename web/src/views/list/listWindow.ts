// What the viewer, the post-it windows and the board share around their notes: the list
// refresh and its triggers, the keys, the lightbox and the redraw after a language change.
import { inBackground } from "../../background";
import { PASSIVE_INTERVAL } from "../../constants";
import { context } from "../../context";
import { byId } from "../../dom";
import { LOCALE_CHANGED_EVENT } from "../../i18n/locale";
import { readNotes, visibleNotes } from "../../store/notes";
import { requestPassiveSync } from "../../sync/requests";
import { onActivation } from "../../window/activation";
import type { Closable } from "../../window/escape";
import { closeLightbox, isLightboxOpen, wireLightbox } from "../lightbox";
import { CANCEL_EDIT_EVENT } from "../rows/inlineEditor";
import { closeTrash, hidePurgeConfirm, isPurgeConfirmOpen, isTrashOpen, renderTrash } from "../trash/trashPanel";
import { undoLastDelete } from "../trash/undo";
import { baseView, listCategory } from "../view";
import type { PageView } from "../pageView";
import { moveNoteToCategory } from "../moves";
import { wireListKeys } from "./keys";
import type { NoteList } from "./noteList";
import { refreshList } from "./refresh";

/** The view of a window that shows its notes as list rows. */
export function listPageView(list: NoteList): PageView {
  return {
    ...baseView(),
    refreshList: (askForSync) => refreshList(list.renderNoteList, askForSync),
    renderNoteList: list.renderNoteList,
    isEditing: list.isEditing,
    moveNoteToCategory,
  };
}

/** An inline edit of a list row, closed as its own Escape would. */
export const listEditor: Closable = {
  isOpen: () => document.querySelector("#notesList .inline-note-editor") !== null,
  close: () => document.querySelector("#notesList .inline-note-editor")?.dispatchEvent(new Event(CANCEL_EDIT_EVENT)),
};

/** What Escape closes in a list or board window, topmost first, before the view's own. */
function windowClosables(own: readonly Closable[]): Closable[] {
  return [
    { isOpen: isPurgeConfirmOpen, close: hidePurgeConfirm },
    { isOpen: isTrashOpen, close: closeTrash },
    { isOpen: isLightboxOpen, close: closeLightbox },
    ...own,
  ];
}

let lastBlurAt = 0;

function wireFocus(view: PageView): void {
  window.addEventListener("blur", () => {
    lastBlurAt = Date.now();
  });
  onActivation(() => {
    // The focus the opening brings finds the list of the start-up refresh: one list request
    // per opening.
    if (lastBlurAt === 0) return;
    inBackground(() => view.refreshList(false));
    if (Date.now() - lastBlurAt >= PASSIVE_INTERVAL) {
      void requestPassiveSync();
    }
  });
}

/** The start-up refresh, begun at once: the first screen of notes is drawn before the window
 *  asks to be shown, so it never shows blank. */
export function refreshAtStart(view: PageView): void {
  view.refreshList(false).catch((error) => console.warn(error));
}

export interface ListWindowOptions {
  /** The view's own things Escape closes, after the window's panels. */
  closables: readonly Closable[];
  openComposer?(): void;
}

export function wireListWindow(view: PageView, options: ListWindowOptions): void {
  wireLightbox();
  wireFocus(view);
  byId("refreshButton").addEventListener("click", () => inBackground(() => view.refreshList(true)));
  byId("viewerCategory").addEventListener("change", () => inBackground(() => view.refreshList(false)));
  const render = (): void => view.renderNoteList(visibleNotes(readNotes(), listCategory()));
  byId("desktopUndoButton").addEventListener("click", () => inBackground(() => undoLastDelete(render)));
  wireListKeys({
    render,
    openComposer: options.openComposer,
    closables: windowClosables(options.closables),
  });
  window.addEventListener(LOCALE_CHANGED_EVENT, () => {
    if (context.shownNotes.length > 0) view.renderNoteList(context.shownNotes);
    if (isTrashOpen()) renderTrash();
  });
}
