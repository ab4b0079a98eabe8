// Bringing the script service's note lists into the store: `main`'s full refresh after its
// drain, and the one-category refresh of a list window. A store write in any window while a
// fetch is under way moves the store revision, and the fetched list is then dropped.
import { invokeCommand } from "../../shell";
import { context } from "../../context";
import { broadcastLocalNotes, readNotes, replaceListedNotes, storeRevision, writeNotes } from "../../store/notes";
import { queuedNoteIds } from "../../store/queue";
import { texts } from "../../texts";
import { legacyCredentials, syncMode, type LegacyCredentials } from "../mode";
import { passively } from "../passive";
import { drainQueue, isDraining } from "./drain";
import { mergeFullRefresh, mergeListRefresh } from "./merge";

let refreshing = false;

async function fetchNotes(credentials: LegacyCredentials, category: string): Promise<unknown[]> {
  const list = await invokeCommand("get_google_notes", { ...credentials, category });
  if (!Array.isArray(list)) throw texts.serviceListInvalid();
  return list;
}

/** `main`: every category's notes merged into the store, then told to every window. Failures
 *  are only logged; the next request tries again. */
export async function refreshFromLegacy(): Promise<void> {
  if (context.label !== "main" || refreshing || isDraining()) return;
  // A cloud account connected meanwhile synchronises on its own.
  const credentials = syncMode() === "legacy" ? legacyCredentials() : null;
  if (!credentials || !navigator.onLine) return;
  refreshing = true;
  try {
    const since = Date.now();
    const revision = storeRevision();
    const remote = await fetchNotes(credentials, "");
    if (storeRevision() !== revision) return;
    writeNotes(mergeFullRefresh({ remote, local: readNotes(), queued: queuedNoteIds(), since }));
    await broadcastLocalNotes();
  } catch (error) {
    console.warn("PlumQuill remote refresh failed", error);
  } finally {
    refreshing = false;
  }
}

/** `main` on "sync-request": the queue first, then the service's lists. */
export async function syncOnRequest(): Promise<void> {
  await drainQueue();
  await refreshFromLegacy();
}

/** Background requests from any window: at most one synchronisation per 30 s. */
export const syncPassively = (): Promise<void> => passively(syncOnRequest);

/** A list window's refresh of one category ("" = every one). Rejects with the failure's
 *  text; the store is unchanged unless the merge was written. */
export async function refreshCategory(category: string): Promise<void> {
  const credentials = legacyCredentials();
  if (!credentials) return;
  const since = Date.now();
  const revision = storeRevision();
  const remote = await fetchNotes(credentials, category);
  if (storeRevision() !== revision) return;
  replaceListedNotes(mergeListRefresh({ remote, local: readNotes(), queued: queuedNoteIds(), since, category }), category);
}
