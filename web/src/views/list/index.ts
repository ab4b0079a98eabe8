// The viewer: every note, filtered by the category select, and the trash.
import { inBackground } from "../../background";
import { context } from "../../context";
import { byId, hideElements } from "../../dom";
import { translate } from "../../i18n/locale";
import { categoryChoices } from "../../store/categories";
import { fillSelect } from "../categorySelect";
import { categoryManager, wireCategoryManager } from "../categories/manager";
import { enterListMode } from "../listMode";
import { wireTrash } from "../trash/trashPanel";
import type { PageView } from "../view";
import { listEditor, listPageView, wireListWindow } from "./listWindow";
import { noteList } from "./noteList";

export function setUpList(): PageView {
  const view = listPageView(noteList());
  enterListMode();
  byId("titleText").textContent = translate("desktop.allMemos");
  hideElements("categoryAddButton");
  fillSelect(byId<HTMLSelectElement>("viewerCategory"), categoryChoices(context.categoryList, true), "");
  wireCategoryManager(view);
  wireListWindow(view, { closables: [categoryManager, listEditor] });
  wireTrash();
  inBackground(() => view.refreshList(false));
  return view;
}
