// The text style of a quick or banner window's text box and its toolbar in the title bar.
import { context } from "../../context";
import { byId } from "../../dom";
import { applyTextStyle } from "../../composer/applyStyle";
import { FONT_STEP, plainStyle, recoloured, resized, toggledBold } from "../../composer/styleSteps";
import { readJson } from "../../store/storage";
import { DEFAULT_TEXT_COLOR, normalizeTextStyle, type TextStyle } from "../../store/textStyle";
import { centerBannerText } from "./bannerCentre";

export const QUICK_STYLE_KEY = "plumquill-text-style:";
const TOAST_TIME = 1_100;

let quickStyle: TextStyle = plainStyle();
let toastTimer: ReturnType<typeof setTimeout> | undefined;

/** A copy of the window's quick style. */
export function currentQuickStyle(): TextStyle {
  return { ...quickStyle };
}

export function loadQuickStyle(): void {
  quickStyle = context.isBanner ? { fontSize: 32, bold: true, color: DEFAULT_TEXT_COLOR } : plainStyle();
  const stored = readJson(QUICK_STYLE_KEY + context.label);
  if (stored !== null && stored !== undefined) quickStyle = normalizeTextStyle(stored, 16);
  applyQuickStyle();
}

export function applyQuickStyle(): void {
  applyTextStyle(byId("noteInput"), quickStyle);
  byId("fontBoldButton").classList.toggle("active", quickStyle.bold);
  for (const dot of document.querySelectorAll<HTMLElement>("#quickStyleToolbar [data-font-color]")) {
    dot.classList.toggle("active", dot.dataset.fontColor === quickStyle.color);
  }
  try {
    localStorage.setItem(QUICK_STYLE_KEY + context.label, JSON.stringify(quickStyle));
  } catch {
    // the style still applies to this window; the next change stores it again
  }
  centerBannerText();
}

function showSizeToast(): void {
  const toast = byId("quickFontSizeToast");
  toast.textContent = `${quickStyle.fontSize}px`;
  toast.classList.add("show");
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toast.classList.remove("show"), TOAST_TIME);
}

function change(next: TextStyle, sizeChanged = false): void {
  quickStyle = next;
  applyQuickStyle();
  if (sizeChanged) showSizeToast();
  byId("noteInput").focus();
}

export function wireQuickStyleToolbar(): void {
  byId("fontSmallerButton").addEventListener("click", () => change(resized(quickStyle, -FONT_STEP), true));
  byId("fontLargerButton").addEventListener("click", () => change(resized(quickStyle, FONT_STEP), true));
  byId("fontBoldButton").addEventListener("click", () => change(toggledBold(quickStyle)));
  for (const dot of document.querySelectorAll<HTMLElement>("#quickStyleToolbar [data-font-color]")) {
    dot.addEventListener("click", () => change(recoloured(quickStyle, dot.dataset.fontColor)));
  }
}
