// A new category list taken in this window: its selects, its title and paper, its list.
import { UNCLASSIFIED } from "../../constants";
import { context, setCategoryList } from "../../context";
import { byId } from "../../dom";
import { translate } from "../../i18n/locale";
import { categoryChoices, categoryEntries, type CategoryConfig } from "../../store/categories";
import { fillSelect } from "../categorySelect";
import type { PageView } from "../pageView";
import { applyWindowColour } from "../../window/colour";
import { showCategoryTitle } from "../../window/title";

/** The slot, in the old list, of the category a select shows now. */
function slotShown(select: HTMLSelectElement): number | undefined {
  return context.categoryList.find((entry) => String(entry.name) === select.value)?.slot;
}

/** The name the new list gives a slot, else the fallback. */
function nameOf(categories: readonly CategoryConfig[], slot: number | undefined, fallback: string): string {
  const entry = slot === undefined ? undefined : categories.find((category) => Number(category.slot) === Number(slot));
  return entry ? String(entry.name) : fallback;
}

/** Stored, told to the native side and backed up by the window that adopted the list; each
 *  window only follows it here. Resolves once a list window has drawn its list again, which
 *  it does only when the list changed. */
export async function applyCategories(payload: unknown, view: PageView): Promise<void> {
  const categories = Array.isArray(payload) ? categoryEntries(payload.slice(0, 9)) : [];
  if (categories.length === 0) return;
  const changed = JSON.stringify(categories) !== JSON.stringify(context.categoryList);
  const quickSelect = byId<HTMLSelectElement>("categoryInput");
  const filter = byId<HTMLSelectElement>("viewerCategory");
  const quickSlot = slotShown(quickSelect);
  const filterSlot = slotShown(filter);
  const filterBefore = filter.value;
  setCategoryList(categories);

  fillSelect(quickSelect, categoryChoices(categories, false), nameOf(categories, quickSlot, UNCLASSIFIED));
  if (context.label === "viewer") {
    fillSelect(filter, categoryChoices(categories, true), nameOf(categories, filterSlot, filterBefore));
  } else if (context.windowCategory) {
    const category = context.windowCategory;
    fillSelect(filter, [{ value: category, label: category }], category);
    showCategoryTitle(category);
    applyWindowColour();
  }

  byId("categoryManagerPanel").classList.remove("show");
  const save = byId<HTMLButtonElement>("categorySaveButton");
  save.disabled = false;
  save.textContent = translate("desktop.saveCategories");
  if (context.isListWindow && changed) await view.refreshList(false);
}
