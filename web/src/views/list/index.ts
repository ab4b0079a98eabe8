// The viewer: every note, filtered by the category select.
import { inBackground } from "../../background";
import { context } from "../../context";
import { byId, hideElements } from "../../dom";
import { translate } from "../../i18n/locale";
import { categoryChoices } from "../../store/categories";
import { fillSelect } from "../categorySelect";
import { enterListMode } from "../listMode";
import { baseView, type PageView } from "../view";

export function setUpList(): PageView {
  const view = baseView();
  enterListMode();
  byId("titleText").textContent = translate("desktop.allMemos");
  hideElements("categoryAddButton");
  fillSelect(byId<HTMLSelectElement>("viewerCategory"), categoryChoices(context.categoryList, true), "");
  inBackground(() => view.refreshList(false));
  return view;
}
