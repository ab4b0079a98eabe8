// The viewer's category manager: rename, recolour, add and delete categories, and save the
// list for every window through the synchronisation in force. The shortcut settings share its
// panel.
import { errorText } from "../../errors";
import { inBackground } from "../../background";
import { byId } from "../../dom";
import { LOCALE_CHANGED_EVENT, translate } from "../../i18n/locale";
import { adoptCategories } from "../../store/adoptCategories";
import { DEFAULT_CATEGORIES, loadCategories, type CategoryConfig } from "../../store/categories";
import { writePendingBackup } from "../../store/backup";
import { sync } from "../../sync/driver";
import { requestSync } from "../../sync/requests";
import { texts } from "../../texts";
import { updateCover } from "../../window/cover";
import type { Closable } from "../../window/escape";
import { listStatus } from "../rows/listStatus";
import type { PageView } from "../pageView";
import { applyCategories } from "./applyCategories";
import { saveShortcutSettings, showShortcutHelp, showShortcutSettings } from "./shortcuts";

const MAX_CATEGORIES = 9;
const NAME_LIMIT = 40;

/** The list the rows edit; read from storage each time the manager opens. */
let edited: CategoryConfig[] = [];

const panel = (): HTMLElement => byId("categoryManagerPanel");
const saveButton = (): HTMLButtonElement => byId<HTMLButtonElement>("categorySaveButton");

/** The × and Escape: the focus goes back to the button that opened the manager. */
export const categoryManager: Closable = {
  isOpen: () => panel().classList.contains("show"),
  close: () => {
    panel().classList.remove("show");
    updateCover();
    byId("categoryManageButton").focus();
  },
};

/** What stops a list from being saved, or null: every name given, no two alike. */
function categoryListProblem(categories: readonly CategoryConfig[]): string | null {
  const names = categories.map((entry) => entry.name);
  if (names.some((name) => name === "")) return texts.categoryNameMissing();
  if (new Set(names).size !== names.length) return texts.categoryNamesRepeat();
  return null;
}

/** The rows' list as it is saved: slots by position, names trimmed. */
function listToSave(categories: readonly CategoryConfig[]): CategoryConfig[] {
  return categories.map((entry, index) => ({ slot: index + 1, name: String(entry.name ?? "").trim(), color: entry.color }));
}

function categoryRow(entry: CategoryConfig, position: number): HTMLElement {
  const row = document.createElement("div");
  row.className = "category-row";
  const slot = document.createElement("span");
  slot.className = "category-slot";
  slot.textContent = String(position);
  const name = document.createElement("input");
  name.type = "text";
  name.maxLength = NAME_LIMIT;
  name.value = String(entry.name ?? "");
  name.setAttribute("aria-label", texts.categoryNameLabel(position));
  name.addEventListener("input", () => (entry.name = name.value));
  const colour = document.createElement("input");
  colour.type = "color";
  colour.value = String(entry.color ?? "");
  colour.setAttribute("aria-label", texts.categoryColourLabel(position));
  colour.addEventListener("input", () => (entry.color = colour.value));
  const remove = document.createElement("button");
  remove.type = "button";
  remove.className = "category-row-delete";
  remove.textContent = "🗑";
  remove.title = texts.categoryDeleteTitle();
  remove.addEventListener("click", () => {
    edited = edited.filter((other) => other !== entry).map((other, index) => ({ ...other, slot: index + 1 }));
    renderCategoryRows();
  });
  row.append(slot, name, colour, remove);
  return row;
}

function renderCategoryRows(): void {
  byId("categoryRows").replaceChildren(...edited.map((entry, index) => categoryRow(entry, index + 1)));
  byId<HTMLButtonElement>("categoryAddRowButton").disabled = edited.length >= MAX_CATEGORIES;
}

function openCategoryManager(): void {
  edited = loadCategories().map((entry) => ({ ...entry }));
  renderCategoryRows();
  showShortcutSettings();
  byId("categoryStatus").textContent = "";
  panel().classList.add("show");
  panel().scrollTop = 0; // each opening starts at the top, with the shortcut settings
}

function addCategoryRow(): void {
  const count = edited.length;
  if (count >= MAX_CATEGORIES) return;
  edited.push({ slot: count + 1, name: texts.newCategoryName(count + 1), color: DEFAULT_CATEGORIES[count].color });
  renderCategoryRows();
}

/** Saves the rows' list: through the synchronisation when it keeps the list (its answer is
 *  what is kept), else here, and asks `main` for a pass when a pass carries it. */
async function saveCategorySettings(view: PageView): Promise<void> {
  const status = byId("categoryStatus");
  const categories = listToSave(edited);
  const problem = categoryListProblem(categories);
  if (problem) {
    status.textContent = problem;
    return;
  }
  const button = saveButton();
  button.disabled = true;
  button.textContent = translate("desktop.saving");
  try {
    const kept = await sync.saveCategories(categories);
    if (kept) {
      const adopted = await adoptCategories(kept, { saved: true });
      await writePendingBackup();
      await applyCategories(adopted, view);
      return;
    }
    const askMain = sync.remoteSide() === "main";
    const adopted = await adoptCategories(categories, { saved: true });
    // The manager closes once the list is on disk.
    await writePendingBackup();
    await applyCategories(adopted, view);
    if (askMain) await requestSync();
    listStatus(texts.categoriesSaved());
  } catch (error) {
    status.textContent = errorText(error);
    button.disabled = false;
    button.textContent = translate("desktop.saveCategories");
  }
}

export function wireCategoryManager(view: PageView): void {
  byId("categoryManageButton").addEventListener("click", openCategoryManager);
  byId("categoryManagerCloseButton").addEventListener("click", categoryManager.close);
  byId("categoryAddRowButton").addEventListener("click", addCategoryRow);
  byId("categorySaveButton").addEventListener("click", () => inBackground(() => saveCategorySettings(view)));
  byId("shortcutSaveButton").addEventListener("click", () => inBackground(saveShortcutSettings));
  window.addEventListener(LOCALE_CHANGED_EVENT, () => {
    showShortcutHelp();
    if (categoryManager.isOpen()) renderCategoryRows();
  });
}
