// What the viewer, the post-it windows and the board share of the list mode's markup.
import { context } from "../context";
import { byId } from "../dom";

/** The list area replaces the quick area; only the viewer keeps the settings button. */
export function enterListMode(): void {
  document.body.classList.add("viewer-mode");
  document.querySelector<HTMLElement>(".content-area")!.hidden = true;
  byId("settingsButton").hidden = context.label !== "viewer";
}
