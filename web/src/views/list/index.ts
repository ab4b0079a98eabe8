// The viewer: every note, filtered by the category select, and the trash.
import { context } from "../../context";
import { byId, hideElements } from "../../dom";
import { categoryChoices } from "../../store/categories";
import { fillSelect } from "../categorySelect";
import { categoryManager, wireCategoryManager } from "../categories/manager";
import { settingsPanel, wireSettings } from "../settings/settingsPanel";
import { enterListMode, showAllMemosTitle } from "../listMode";
import { wireTrash } from "../trash/trashPanel";
import type { PageView } from "../pageView";
import { listEditor, listPageView, refreshAtStart, wireListWindow } from "./listWindow";
import { noteList } from "./noteList";

export function setUpList(): PageView {
  const view = listPageView(noteList());
  enterListMode();
  showAllMemosTitle();
  hideElements("categoryAddButton");
  fillSelect(byId<HTMLSelectElement>("viewerCategory"), categoryChoices(context.categoryList, true), "");
  wireCategoryManager(view);
  wireSettings();
  wireListWindow(view, { closables: [categoryManager, settingsPanel, listEditor] });
  wireTrash();
  refreshAtStart(view);
  return view;
}
