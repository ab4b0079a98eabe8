// The window's mode, chosen once from its label: quick, list (viewer or post-it) or board.
// Each mode's view module sets up its part of the markup and gives the view the wiring uses.
import { context } from "./context";
import { setUpBoard } from "./views/board";
import { setUpList } from "./views/list";
import { setUpPostIt } from "./views/postIt";
import { setUpQuick } from "./views/quick";
import type { PageView } from "./views/view";

const COLOUR_CLASSES: Record<string, string> = {
  "category-1": "color-blue",
  "category-2": "color-green",
  "category-3": "color-orange",
  "category-4": "color-purple",
};

export function setUpMode(): PageView {
  if (context.isBoard) return setUpBoard();
  if (context.isListWindow) return context.windowCategory ? setUpPostIt() : setUpList();
  return setUpQuick();
}

/** The colour class of the window and, for a category window, its category's paper. */
export function applyWindowColour(): void {
  const body = document.body;
  body.classList.remove("color-unclassified", ...Object.values(COLOUR_CLASSES));
  body.classList.add(COLOUR_CLASSES[context.label] ?? "color-unclassified");
  const entry = context.categoryList.find((category) => `category-${category.slot}` === context.label);
  if (entry) {
    body.style.setProperty("--paper", String(entry.color));
    body.style.setProperty("--paper-soft", String(entry.color));
  }
}
