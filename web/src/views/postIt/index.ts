// The unclassified and category post-it windows: the notes of the window's own category.
import { inBackground } from "../../background";
import { loadComposerStyle } from "../../composer/formatToolbar";
import { context } from "../../context";
import { byId, hideElements } from "../../dom";
import { enterListMode } from "../listMode";
import { fillSelect } from "../categorySelect";
import { baseView, type PageView } from "../view";

export function setUpPostIt(): PageView {
  const view = baseView();
  enterListMode();
  byId("titleText").textContent = context.windowCategory;
  document.body.classList.add("category-postit-mode");
  loadComposerStyle();
  hideElements("categoryManageButton", "viewerCategory");
  const category = context.windowCategory;
  fillSelect(byId<HTMLSelectElement>("viewerCategory"), [{ value: category, label: category }], category);
  inBackground(() => view.refreshList(false));
  return view;
}
