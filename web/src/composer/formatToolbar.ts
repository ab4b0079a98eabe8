// The note format toolbar of list windows, attached to one composer or inline editor at a
// time, and the category composer's own style.
import { context } from "../context";
import { byId } from "../dom";
import { readJson } from "../store/storage";
import { normalizeTextStyle, type TextStyle } from "../store/textStyle";
import { applyTextStyle } from "./applyStyle";
import { FONT_STEP, plainStyle, recoloured, resized, toggledBold } from "./styleSteps";

export const COMPOSER_STYLE_KEY = "plumquill-category-composer-style:";

interface Target {
  element: HTMLElement;
  style: TextStyle;
  onChange(style: TextStyle): void;
}

let target: Target | null = null;
let composerStyle: TextStyle = plainStyle();

const toolbar = (): HTMLElement => byId("noteFormatToolbar");

export function syncFormatToolbar(): void {
  if (!target) return;
  const { style } = target;
  for (const button of toolbar().querySelectorAll<HTMLElement>("[data-note-format='bold']")) {
    button.classList.toggle("active", style.bold);
  }
  for (const button of toolbar().querySelectorAll<HTMLElement>("[data-note-color]")) {
    button.classList.toggle("active", button.dataset.noteColor === style.color);
  }
}

/** Where the toolbar sits in the page while a board card holds it: the board shows no list
 *  area, so the card being edited carries the toolbar above its text box. */
let home: { parent: Node; next: Node | null } | null = null;

function placeToolbar(element: HTMLElement): void {
  const bar = toolbar();
  if (!element.closest(".board-note")) return;
  home ??= { parent: bar.parentNode!, next: bar.nextSibling };
  element.before(bar);
}

function sendToolbarHome(): void {
  if (!home) return;
  home.parent.insertBefore(toolbar(), home.next);
  home = null;
}

export function openFormatToolbar(element: HTMLElement, style: TextStyle, onChange: (style: TextStyle) => void): void {
  target = { element, style: { ...style }, onChange };
  applyTextStyle(element, target.style);
  syncFormatToolbar();
  placeToolbar(element);
  toolbar().classList.add("show");
}

export function closeFormatToolbar(): void {
  toolbar().classList.remove("show");
  sendToolbarHome();
  target = null;
}

function stepped(style: TextStyle, button: HTMLElement): TextStyle {
  if (button.dataset.noteColor !== undefined) return recoloured(style, button.dataset.noteColor);
  switch (button.dataset.noteFormat) {
    case "smaller":
      return resized(style, -FONT_STEP);
    case "larger":
      return resized(style, FONT_STEP);
    case "bold":
      return toggledBold(style);
    default:
      return style;
  }
}

function onToolbarClick(event: MouseEvent): void {
  const button = (event.target as Element | null)?.closest<HTMLElement>("button");
  if (!target || !button || !toolbar().contains(button)) return;
  target.style = stepped(target.style, button);
  applyTextStyle(target.element, target.style);
  target.onChange({ ...target.style });
  syncFormatToolbar();
  target.element.focus();
}

export function wireFormatToolbar(): void {
  toolbar().addEventListener("click", onToolbarClick);
}

/** A copy of the category composer's style. */
export function currentComposerStyle(): TextStyle {
  return { ...composerStyle };
}

export function loadComposerStyle(): void {
  const stored = readJson(COMPOSER_STYLE_KEY + context.label);
  composerStyle = stored === null || stored === undefined ? plainStyle() : normalizeTextStyle(stored, 16);
}

/** The category composer took the focus: the toolbar edits the composer's style. */
export function openComposerFormatToolbar(): void {
  openFormatToolbar(byId("categoryComposer"), composerStyle, (style) => {
    composerStyle = style;
    try {
      localStorage.setItem(COMPOSER_STYLE_KEY + context.label, JSON.stringify(style));
    } catch {
      // the composer keeps the style for this window
    }
  });
}
