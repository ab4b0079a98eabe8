// Category lists from the script service. They reach storage, the native side and the
// windows' colours, so a list is taken only when every entry is one the page could have
// written itself.
import { invokeCommand } from "../../shell";
import { context } from "../../context";
import { adoptCategories } from "../../store/adoptCategories";
import { isCategoryList, type CategoryConfig } from "../../store/categories";
import { texts } from "../../texts";
import { legacyCredentials } from "../mode";

/** The service's category list: whole slots 1 to 9, each once, a name of 1 to 40 characters
 *  and a hex colour. Anything else rejects the whole list. */
export function readServiceCategories(reply: unknown): CategoryConfig[] {
  if (!isCategoryList(reply)) throw texts.serviceCategoriesInvalid();
  return reply.map(({ slot, name, color }) => ({ slot, name, color }));
}

/** Start-up in `main` and the viewer: the service's list, taken when it differs from this
 *  window's. Rejects with the failure; the local list then stays. */
export async function fetchServiceCategories(): Promise<void> {
  const credentials = legacyCredentials();
  if (!credentials) return;
  const categories = readServiceCategories(await invokeCommand("get_google_categories", credentials));
  if (JSON.stringify(categories) !== JSON.stringify(context.categoryList)) await adoptCategories(categories);
}

/** The category manager's list saved through the service: resolves with the list the service
 *  answers, or null without a URL and token. */
export async function saveServiceCategories(categories: CategoryConfig[]): Promise<CategoryConfig[] | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  return readServiceCategories(await invokeCommand("save_google_categories", { ...credentials, categories }));
}
