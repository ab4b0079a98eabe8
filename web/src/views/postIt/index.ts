// The unclassified and category post-it windows: the notes of the window's own category,
// reordered by their handles, dragged to other post-it windows, written in the composer.
import { inBackground } from "../../background";
import { errorText } from "../../errors";
import { showNotice } from "../../notice";
import { texts } from "../../texts";
import { loadComposerStyle } from "../../composer/formatToolbar";
import { context } from "../../context";
import { byId, hideElements } from "../../dom";
import { fillSelect } from "../categorySelect";
import { listEditor, listPageView, refreshAtStart, wireListWindow } from "../list/listWindow";
import { noteList } from "../list/noteList";
import { enterListMode } from "../listMode";
import { reorderNotes } from "../moves";
import type { PageView } from "../pageView";
import { showCategoryTitle } from "../../window/title";
import { closeComposer, isComposerOpen, isComposerBusy, openComposer, wireCategoryComposer } from "./categoryComposer";
import { decoratePostItRow } from "./rowDrags";

export function setUpPostIt(): PageView {
  const list = noteList({
    decorate: (row, shown) => decoratePostItRow(row, shown, (dragged, target) => inBackground(() => reorder(dragged, target))),
    isBusy: isComposerBusy,
  });
  // A reorder that cannot be stored leaves the list as it was and says why.
  const reorder = (dragged: string, target: string): Promise<void> =>
    reorderNotes(dragged, target, list.renderNoteList).catch((error) => showNotice("viewerStatus", texts.noteSaveFailed(errorText(error))));
  const view = listPageView(list);
  enterListMode();
  showCategoryTitle(context.windowCategory);
  document.body.classList.add("category-postit-mode");
  loadComposerStyle();
  hideElements("categoryManageButton", "viewerCategory");
  const category = context.windowCategory;
  fillSelect(byId<HTMLSelectElement>("viewerCategory"), [{ value: category, label: category }], category);
  wireCategoryComposer(list);
  wireListWindow(view, {
    closables: [listEditor, { isOpen: isComposerOpen, close: () => closeComposer(list) }],
    openComposer,
  });
  refreshAtStart(view);
  return view;
}
