// What the viewer, the post-it windows and the board share of the list mode's markup.
import { context } from "../context";
import { byId } from "../dom";
import { LOCALE_CHANGED_EVENT, translate } from "../i18n/locale";
import { reportDownloads } from "./rows/download";
import { listStatus } from "./rows/listStatus";

/** The list area replaces the quick area; only the viewer keeps the settings button. */
export function enterListMode(): void {
  document.body.classList.add("viewer-mode");
  document.querySelector<HTMLElement>(".content-area")!.hidden = true;
  byId("settingsButton").hidden = context.label !== "viewer";
  // Set here rather than by the translation pass, which would put it back over the list's own
  // status at every change of language.
  listStatus(translate("desktop.loadingMemos"));
  reportDownloads();
}

/** The viewer's and the board's title, kept in the language in force. */
export function showAllMemosTitle(): void {
  const show = (): void => {
    byId("titleText").textContent = translate("desktop.allMemos");
  };
  show();
  window.addEventListener(LOCALE_CHANGED_EVENT, show);
}
