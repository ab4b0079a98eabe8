// The window's colours: a class by its label, and a category window's paper from its category.
import { context } from "../context";

const COLOUR_CLASSES: Record<string, string> = {
  "category-1": "color-blue",
  "category-2": "color-green",
  "category-3": "color-orange",
  "category-4": "color-purple",
};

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
