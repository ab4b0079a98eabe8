// What the page keeps in local storage beside the notes and must not lose: the store's
// revision, the operation queue, the category dirty flag, the cloud login, the notes the
// script service still has to purge, the changes it refused for good, the creates sent to it
// whose answer may have been lost, the id each window
// asks the backend's sync lock under and the cloud merge's base (what this computer last
// took from Drive). Local storage reaches disk only some hundred milliseconds after a change,
// so every local backup carries this state with the notes, and `main` takes both back at
// start when its newest backup is ahead of local storage. The state revision tells which is ahead: every
// change of the notes, the categories or this state moves it.
import { readJson, singleByteText } from "./storage";

export const STORE_KEY = "plumquill-notes-store-v1";
export const REVISION_KEY = "plumquill-notes-store-revision-v1";
export const QUEUE_KEY = "plumquill-sync-queue-v1";
export const CATEGORY_DIRTY_KEY = "plumquill-cloud-category-dirty-v1";
export const CLOUD_SESSION_KEY = "plumquill-cloud-session-v1";
export const STATE_REVISION_KEY = "plumquill-page-state-revision-v1";
export const SERVICE_PURGES_KEY = "plumquill-legacy-purge-ids-v1";
export const CLOUD_BASE_KEY = "plumquill-cloud-merge-base-v1";
export const SET_ASIDE_KEY = "plumquill-legacy-set-aside-v1";
export const SENT_CREATES_KEY = "plumquill-legacy-sent-creates-v1";
/** Followed by ":" and the window's label. */
export const SYNC_LOCK_ID_KEY = "plumquill-cloud-sync-lock-id-v1";

export interface PageState {
  /** The state revision at the moment the state was read. */
  revision: number;
  storeRevision: number;
  queue: unknown[];
  categoriesDirty: boolean;
  /** The stored login as it is, null when there is none. */
  cloudSession: unknown;
  /** Ids of notes purged here whose copy the script service still holds. */
  servicePurges: string[];
  /** Changes the script service refused for good, kept here with their notes. */
  setAside: SetAsideChange[];
  /** Creates sent to the script service whose answer has not been taken in. */
  sentCreates: SentCreate[];
  /** The backend sync-lock id of each window that has one, by window label. */
  syncLockIds: Record<string, string>;
  /** The cloud merge's base as stored (checked where it is used), null when there is none. */
  cloudBase: unknown;
}

function storedNumber(key: string): number {
  const value = Number(localStorage.getItem(key) ?? 0);
  return Number.isFinite(value) ? value : 0;
}

const noteIds = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((id): id is string => typeof id === "string" && id !== "") : [];

/** A change the script service will never take (its note is gone there): the note stays
 *  here as it is, out of reach of the service's lists, and the windows say why. */
export interface SetAsideChange {
  noteId: string;
  kind: string;
  /** The note's text when it was set aside, to name it. */
  content: string;
  error: string;
}

function setAsideChanges(value: unknown): SetAsideChange[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is SetAsideChange =>
      entry !== null && typeof entry === "object" && ["noteId", "kind", "content", "error"].every((key) => typeof entry[key] === "string"),
  );
}

/** A create on its way to the script service: what was sent, and when. Its answer may be
 *  lost (a kill, a reply that never came) though the service made the note. */
export interface SentCreate {
  operationId: string;
  noteId: string;
  content: string;
  category: string;
  sentAt: string;
}

function sentCreates(value: unknown): SentCreate[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is SentCreate =>
      entry !== null &&
      typeof entry === "object" &&
      ["operationId", "noteId", "content", "category", "sentAt"].every((key) => typeof entry[key] === "string"),
  );
}

export const readSentCreates = (): SentCreate[] => sentCreates(readJson(SENT_CREATES_KEY));

export function writeSentCreates(creates: readonly SentCreate[]): void {
  if (creates.length === 0) localStorage.removeItem(SENT_CREATES_KEY);
  else localStorage.setItem(SENT_CREATES_KEY, JSON.stringify(creates));
}

export const readSetAside = (): SetAsideChange[] => setAsideChanges(readJson(SET_ASIDE_KEY));

export function writeSetAside(changes: readonly SetAsideChange[]): void {
  if (changes.length === 0) localStorage.removeItem(SET_ASIDE_KEY);
  else localStorage.setItem(SET_ASIDE_KEY, JSON.stringify(changes));
}

/** The notes the script service still has to purge. */
export const readServicePurges = (): string[] => noteIds(readJson(SERVICE_PURGES_KEY));

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const WINDOW_LABEL = /^[a-z0-9-]{1,40}$/;

/** The sync-lock id the window `label` asks under; null when it has none yet. */
export function readSyncLockId(label: string): string | null {
  const id = localStorage.getItem(`${SYNC_LOCK_ID_KEY}:${label}`);
  return id !== null && UUID.test(id) ? id : null;
}

export function writeSyncLockId(label: string, id: string): void {
  localStorage.setItem(`${SYNC_LOCK_ID_KEY}:${label}`, id);
}

/** The windows' sync-lock ids among `entries` (label, id): well-formed ones only. */
const lockIds = (entries: [string, unknown][]): Record<string, string> =>
  Object.fromEntries(
    entries.filter((entry): entry is [string, string] => WINDOW_LABEL.test(entry[0]) && typeof entry[1] === "string" && UUID.test(entry[1])),
  );

function readSyncLockIds(): Record<string, string> {
  const prefix = `${SYNC_LOCK_ID_KEY}:`;
  const keys = Array.from({ length: localStorage.length }, (_, i) => localStorage.key(i) ?? "").filter((key) => key.startsWith(prefix));
  return lockIds(keys.map((key) => [key.slice(prefix.length), localStorage.getItem(key)]));
}

/** The store revision: 0 when missing or not a number. */
export const storeRevision = (): number => storedNumber(REVISION_KEY);
export const stateRevision = (): number => storedNumber(STATE_REVISION_KEY);

export function moveStateRevision(): void {
  localStorage.setItem(STATE_REVISION_KEY, String(stateRevision() + 1));
}

export function readPageState(): PageState {
  const queue = readJson(QUEUE_KEY);
  return {
    revision: stateRevision(),
    storeRevision: storeRevision(),
    queue: Array.isArray(queue) ? queue : [],
    categoriesDirty: localStorage.getItem(CATEGORY_DIRTY_KEY) === "1",
    cloudSession: readJson(CLOUD_SESSION_KEY) ?? null,
    servicePurges: readServicePurges(),
    setAside: readSetAside(),
    sentCreates: readSentCreates(),
    syncLockIds: readSyncLockIds(),
    cloudBase: readJson(CLOUD_BASE_KEY) ?? null,
  };
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object";
const isCount = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) >= 0;

/** A backup's page state as it came from the file, or null when it has none or is not one
 *  (a backup of an earlier version, or one changed by hand). A state written before the
 *  script service's purges, its refused changes, its sent creates, the lock ids or the cloud base were kept in
 *  it has none of them. */
export function backupPageState(value: unknown): PageState | null {
  if (!isObject(value)) return null;
  const { revision, storeRevision: store, queue, categoriesDirty, cloudSession, servicePurges, setAside, sentCreates: sent, syncLockIds, cloudBase } = value;
  if (!isCount(revision) || !isCount(store) || !Array.isArray(queue) || typeof categoriesDirty !== "boolean") return null;
  if (cloudSession !== null && (!isObject(cloudSession) || Array.isArray(cloudSession))) return null;
  return {
    revision,
    storeRevision: store,
    queue,
    categoriesDirty,
    cloudSession,
    servicePurges: noteIds(servicePurges),
    setAside: setAsideChanges(setAside),
    sentCreates: sentCreates(sent),
    syncLockIds: isObject(syncLockIds) && !Array.isArray(syncLockIds) ? lockIds(Object.entries(syncLockIds)) : {},
    cloudBase: isObject(cloudBase) && !Array.isArray(cloudBase) ? cloudBase : null,
  };
}

/** Stores the notes the script service still has to purge; none removes the key. */
export function writeServicePurges(ids: readonly string[]): void {
  if (ids.length === 0) localStorage.removeItem(SERVICE_PURGES_KEY);
  else localStorage.setItem(SERVICE_PURGES_KEY, JSON.stringify(ids));
}

/** Stores a backup's queue, dirty flag, login, purges, lock ids and cloud base, and a state
 *  revision past the backup's. */
export function takePageState(state: PageState): void {
  localStorage.setItem(QUEUE_KEY, singleByteText(JSON.stringify(state.queue)));
  if (state.categoriesDirty) localStorage.setItem(CATEGORY_DIRTY_KEY, "1");
  else localStorage.removeItem(CATEGORY_DIRTY_KEY);
  if (state.cloudSession === null) localStorage.removeItem(CLOUD_SESSION_KEY);
  else localStorage.setItem(CLOUD_SESSION_KEY, JSON.stringify(state.cloudSession));
  writeServicePurges(state.servicePurges);
  writeSetAside(state.setAside);
  writeSentCreates(state.sentCreates);
  for (const [label, id] of Object.entries(state.syncLockIds)) writeSyncLockId(label, id);
  // A backup from before the base was kept leaves the one here: it is about Drive, not the notes.
  if (state.cloudBase !== null) localStorage.setItem(CLOUD_BASE_KEY, singleByteText(JSON.stringify(state.cloudBase)));
  localStorage.setItem(STATE_REVISION_KEY, String(Math.max(state.revision, stateRevision()) + 1));
}
