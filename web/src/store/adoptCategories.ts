// Taking a new category list: stored for every window, told to the native side, backed up and
// announced with "categories-changed". The one road for the category manager, the script
// service and the cloud merge alike.
import { emitEvent, invokeCommand } from "../shell";
import { notePageStateChange } from "./backup";
import { categoryEntries, loadCategories, storeCategories, type CategoryConfig } from "./categories";

/** Stores the entries of the list that are categories (none: every window reads the defaults)
 *  and resolves with the list as every window now reads it (completed to the nine slots). */
export async function adoptCategories(categories: readonly unknown[]): Promise<CategoryConfig[]> {
  storeCategories(categoryEntries(categories));
  const adopted = loadCategories();
  await invokeCommand("set_category_state", { categories: adopted }).catch(() => undefined);
  notePageStateChange();
  await emitEvent("categories-changed", adopted).catch(() => undefined);
  return adopted;
}
