// A full local storage, for one key of a page: its writes fail as a full quota does.
import type { Page } from "playwright-core";

/** Makes the page's writes of one storage key fail as a full quota does, until `restoreWrites`. */
export async function failWrites(page: Page, key: string): Promise<void> {
  await page.evaluate((key) => {
    const native = Storage.prototype.setItem;
    (window as { restoreWrites?: () => void }).restoreWrites = () => (Storage.prototype.setItem = native);
    Storage.prototype.setItem = function (this: Storage, name: string, value: string) {
      if (name === key) throw new DOMException("storage full", "QuotaExceededError");
      return native.call(this, name, value);
    };
  }, key);
}

export async function restoreWrites(page: Page): Promise<void> {
  await page.evaluate(() => (window as { restoreWrites?: () => void }).restoreWrites?.());
}
