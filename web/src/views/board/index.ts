// The board: every category's notes side by side.
import { inBackground } from "../../background";
import { byId } from "../../dom";
import { translate } from "../../i18n/locale";
import { takeEscape } from "../../window/escape";
import { enterListMode } from "../listMode";
import { baseView, type PageView } from "../view";

export function setUpBoard(): PageView {
  const view = baseView();
  enterListMode();
  document.body.classList.add("board-mode");
  byId("viewerArea").hidden = true;
  byId("titleText").textContent = translate("desktop.allMemos");
  byId<HTMLSelectElement>("viewerCategory").value = "";
  inBackground(() => view.refreshList(false));
  // Until the board draws panels of its own, Escape has nothing to close first.
  document.addEventListener("keydown", (event) => void takeEscape(event, []));
  return view;
}
