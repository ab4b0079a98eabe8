// Taking a new category list: stored for every window, told to the native side, backed up and
// announced with "categories-changed". The one road for the category manager, the script
// service and the cloud merge alike.
import { emitEvent, invokeCommand } from "../shell";
import { notePageStateChange } from "./backup";
import { categoryEntries, inSlotOrder, loadCategories, storeCategories, type CategoryConfig } from "./categories";

/** Tells the native side the category list; rejects with the failure. */
export function shareCategoryState(categories: readonly CategoryConfig[]): Promise<unknown> {
  return invokeCommand("set_category_state", { categories });
}

/**
 * Stores the entries of the list that are categories and resolves with the list every window
 * takes now: as a window loading it reads it (completed to the nine slots), or, for a list the
 * user has just saved, its first nine entries in slot order. A slot such a list leaves out
 * stays out until the list is next loaded, so the shortcut of a deleted category opens
 * nothing meanwhile. No entries: every window reads the defaults.
 */
export async function adoptCategories(categories: readonly unknown[], { saved = false } = {}): Promise<CategoryConfig[]> {
  const entries = categoryEntries(categories);
  storeCategories(entries);
  const adopted = saved && entries.length > 0 ? inSlotOrder(entries.slice(0, 9)) : loadCategories();
  await shareCategoryState(adopted).catch(() => undefined);
  notePageStateChange();
  await emitEvent("categories-changed", adopted).catch(() => undefined);
  return adopted;
}
