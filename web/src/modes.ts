// The window's mode, chosen once from its label: quick, list (viewer or post-it) or board.
import { invokeCommand } from "./shell";
import { context } from "./context";
import { UNCLASSIFIED } from "./constants";
import { byId, delay } from "./dom";
import { translate } from "./i18n/locale";
import { inBackground, operations } from "./registry";
import { fillCategorySelect } from "./store/categories";

const COLOUR_CLASSES: Record<string, string> = {
  "category-1": "color-blue",
  "category-2": "color-green",
  "category-3": "color-orange",
  "category-4": "color-purple",
};

function hide(...ids: string[]): void {
  for (const id of ids) byId(id).hidden = true;
}

export function setUpMode(): void {
  const body = document.body;
  const viewerCategory = byId<HTMLSelectElement>("viewerCategory");
  const title = byId("titleText");
  if (context.isBoard) {
    body.classList.add("viewer-mode", "board-mode");
    byId("viewerArea").hidden = true;
    hide("settingsButton");
    document.querySelector<HTMLElement>(".content-area")!.hidden = true;
    title.textContent = translate("desktop.allMemos");
    viewerCategory.value = "";
    inBackground(() => operations.refreshList(false));
  } else if (context.isListWindow) {
    body.classList.add("viewer-mode");
    document.querySelector<HTMLElement>(".content-area")!.hidden = true;
    byId("settingsButton").hidden = context.label !== "viewer";
    title.textContent = context.windowCategory || translate("desktop.allMemos");
    if (context.windowCategory) {
      body.classList.add("category-postit-mode");
      operations.loadComposerStyle();
      hide("categoryManageButton", "viewerCategory");
      viewerCategory.replaceChildren(new Option(context.windowCategory, context.windowCategory));
      viewerCategory.value = context.windowCategory;
    } else {
      hide("categoryAddButton");
      fillCategorySelect(viewerCategory, context.categoryList, true, null, "");
    }
    inBackground(() => operations.refreshList(false));
  } else {
    byId("viewerArea").hidden = true;
    body.classList.add("quick-mode");
    if (context.isBanner) body.classList.add("banner-mode");
    hide("settingsButton");
    byId("resetSizeButton").hidden = false;
    byId<HTMLSelectElement>("categoryInput").value = UNCLASSIFIED;
    title.textContent = UNCLASSIFIED;
    operations.loadQuickStyle();
  }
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

let focusToken = 0;
let focusTimer: ReturnType<typeof setTimeout> | undefined;

function settingsShown(): boolean {
  return byId("settingsPanel").classList.contains("show");
}

/** Puts the focus into the quick text box, passing through a button so the input method resets. */
export function focusQuickInput(): void {
  if (context.isListWindow || !context.windowReady) return;
  const token = ++focusToken;
  byId("statusText").textContent = "Ctrl+Enter로 저장";
  clearTimeout(focusTimer);
  const steps: [number, string][] = [
    [30, "noteInput"],
    [50, "imeFocusReset"],
    [30, "noteInput"],
  ];
  const run = (index: number): void => {
    if (index >= steps.length) return;
    const [wait, id] = steps[index];
    focusTimer = setTimeout(() => {
      if (token !== focusToken || settingsShown()) return;
      byId(id).focus({ preventScroll: true });
      run(index + 1);
    }, wait);
  };
  run(0);
}

/** The last start-up step: geometry, then ask to be shown, then take the focus. */
/** Dismisses this window; the native side syncs first, then hides or closes it. */
export const hideWindow = (): void => void invokeCommand("hide_window").catch(() => undefined);

export async function finishWindowInit(): Promise<void> {
  if (!context.isBoard) await Promise.resolve().then(() => operations.initWindowGeometry()).catch(() => undefined);
  if (context.label !== "main") {
    await invokeCommand("show_initialized_window").catch(() => undefined);
    await delay(20);
  }
  context.windowReady = true;
  focusQuickInput();
}
