// Notes for the list-window pages, and reading what their lists show.
import type { Page } from "playwright-core";
import { fromStoredForm } from "../../src/store/noteRecord";

export { note } from "../noteFixture";

/** Sends an event from a page over the real wire, as the page's own emit does. */
export async function emitFrom(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(
    ([event, payload]) => {
      const label = new URLSearchParams(location.search).get("window");
      return window.webkit!.messageHandlers!.plumquill!.postMessage(JSON.stringify({ kind: "emit", window: label, event, payload }));
    },
    [event, payload] as const,
  );
}

/** What a window does after a change: stores the notes at the next revision and tells every
 *  window, with the revision they were sent at. */
export async function broadcastNotes(page: Page, notes: unknown[]): Promise<void> {
  const revision = await page.evaluate((notes) => {
    const next = Number(localStorage.getItem("plumquill-notes-store-revision-v1") ?? 0) + 1;
    localStorage.setItem("plumquill-notes-store-v1", JSON.stringify(notes));
    localStorage.setItem("plumquill-notes-store-revision-v1", String(next));
    return next;
  }, notes);
  await emitFrom(page, "notes-local-changed", { notes, revision });
}

/** Empties the shared store, queue and purge list, then gives every window these notes. */
export async function seed(page: Page, notes: unknown[], queue: unknown[] = []): Promise<void> {
  await page.evaluate((queue) => {
    localStorage.removeItem("plumquill-cloud-purge-ids-v1");
    localStorage.setItem("plumquill-sync-queue-v1", JSON.stringify(queue));
  }, queue);
  await broadcastNotes(page, notes);
}

/** The note ids of the rows shown, in order. */
export const rowIds = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll<HTMLElement>("#notesList > .viewer-note")].map((row) => row.dataset.noteId));

export const rowClasses = (page: Page, id: string) =>
  page.evaluate((id) => [...document.querySelector(`.viewer-note[data-note-id="${id}"]`)!.classList], id);

/** The store's notes as the page reads them. */
export const storedNotes = async (page: Page) =>
  (await page.evaluate(() => JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]") as unknown[])).map(
    fromStoredForm,
  ) as Record<string, any>[];

export const storedQueue = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("plumquill-sync-queue-v1") ?? "[]") as Record<string, any>[]);

export const textOf = (page: Page, selector: string) => page.evaluate((selector) => document.querySelector(selector)?.textContent ?? null, selector);

export const row = (id: string) => `.viewer-note[data-note-id="${id}"]`;
