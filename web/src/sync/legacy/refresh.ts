// Bringing the script service's note lists into the store: `main`'s full refresh after its
// drain, and the one-category refresh of a list window. A store write in any window while a
// fetch is under way moves the store revision, and the fetched list is then dropped.
import { invokeCommand } from "../../shell";
import { context } from "../../context";
import { broadcastLocalNotes, readNotes, replaceListedNotes, storeRevision, writeNotes, type NoteRecord } from "../../store/notes";
import { texts } from "../../texts";
import { legacyCredentials, syncMode, type LegacyCredentials } from "../mode";
import { passively } from "../passive";
import { drainQueue, isDraining } from "./drain";
import { mergeFullRefresh, mergeListRefresh, storeAtFetch } from "./merge";
import { withoutCopiesOnTheirWay } from "./sentCreates";
import { protectedNoteIds } from "./setAside";

let refreshing = false;

/** List requests on their way, by category: a window's refreshes that overlap share one. */
const listsInFlight = new Map<string, Promise<unknown>>();

function requestList(credentials: LegacyCredentials, category: string): Promise<unknown> {
  const key = JSON.stringify([credentials.url, credentials.token, category]);
  let request = listsInFlight.get(key);
  if (!request) {
    request = invokeCommand("get_google_notes", { ...credentials, category }).finally(() => listsInFlight.delete(key));
    listsInFlight.set(key, request);
  }
  return request;
}

async function fetchNotes(credentials: LegacyCredentials, category: string): Promise<unknown[]> {
  const list = await requestList(credentials, category);
  if (!Array.isArray(list)) throw texts.serviceListInvalid();
  return withoutCopiesOnTheirWay(list);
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
    const revision = storeRevision();
    const atFetch = storeAtFetch(readNotes());
    const remote = await fetchNotes(credentials, "");
    if (storeRevision() !== revision) return;
    writeNotes(mergeFullRefresh({ remote, local: readNotes(), queued: protectedNoteIds(), atFetch }));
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

/** A list window's refresh of one category ("" = every one): the notes its list shows now,
 *  in the order the merge left them, or null when the store moved during the fetch and the
 *  fetched list was dropped. Rejects with the failure's text; the store is unchanged unless
 *  the merge was written. */
export async function refreshCategory(category: string): Promise<NoteRecord[] | null> {
  const credentials = legacyCredentials();
  if (!credentials) return null;
  const revision = storeRevision();
  const atFetch = storeAtFetch(readNotes());
  const remote = await fetchNotes(credentials, category);
  if (storeRevision() !== revision) return null;
  const merged = mergeListRefresh({ remote, local: readNotes(), queued: protectedNoteIds(), atFetch, category });
  replaceListedNotes(merged, category);
  return merged.filter((note) => !note.archived);
}
