// Putting files into a page the way a drop or a paste does, and reading what a save left.
import type { Page } from "playwright-core";
import { fromStoredForm } from "../../src/store/noteRecord";

export interface FileSpec {
  name: string;
  type: string;
  size?: number;
}

/** Dispatches a drop (or a paste) carrying freshly made files of the given names, types and sizes. */
export async function deliverFiles(page: Page, selector: string, files: FileSpec[], how: "drop" | "paste" = "drop"): Promise<boolean> {
  return page.evaluate(
    ([selector, files, how]) => {
      const data = new DataTransfer();
      for (const spec of files) data.items.add(new File([new Uint8Array(spec.size ?? 16).fill(7)], spec.name, { type: spec.type }));
      const target = document.querySelector(selector)!;
      const event =
        how === "drop"
          ? new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true })
          : new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    },
    [selector, files, how] as const,
  );
}

/** The store's notes as the page reads them. */
export const storedNotes = async (page: Page) =>
  (await page.evaluate(() => JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]") as unknown[])).map(
    fromStoredForm,
  ) as Record<string, any>[];

export const storedQueue = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]") as Record<string, any>[]);

export const textOf = (page: Page, id: string) => page.evaluate((id) => document.getElementById(id)!.textContent, id);

export const valueOf = (page: Page, id: string) =>
  page.evaluate((id) => (document.getElementById(id) as HTMLTextAreaElement).value, id);

/** Empties the shared store and queue and this page's composer. */
export async function resetPage(page: Page): Promise<void> {
  await page.evaluate(() => {
    localStorage.removeItem("plumquill-notes-store-v1");
    localStorage.removeItem("plumquill-sync-queue-v1");
    (document.getElementById("noteInput") as HTMLTextAreaElement).value = "";
    for (const button of document.querySelectorAll<HTMLButtonElement>("#quickImagePreview button")) button.click();
  });
}
