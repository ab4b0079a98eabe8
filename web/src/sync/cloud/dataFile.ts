// The Drive data file "plumquill-data.json" in the application-data folder: finding it,
// creating it once, reading and writing it, and the per-user cache of its id and version.
// Drive's listing lags behind its files, so an empty listing never makes a computer that knew
// a data file create another; only Drive's "not found" for that file's id lets it look again.
// Where two data files came to be all the same, every computer settles on the oldest and
// folds the others into it.
import { DRIVE_API_URL } from "@plumquill/build-settings";
import { randomUuid } from "../../store/ids";
import { readNotes } from "../../store/notes";
import { texts } from "../../texts";
import { callDriveFunction } from "./backend";
import { DriveRequestError, driveFetch } from "./driveAccess";
import { forgetMergeBaseNotes } from "./localState";
import { ServerLockLapsed, withServerSyncLock, type ServerLock } from "./serverLock";
import { loadCloudSession } from "./session";
import { newerFormat } from "./snapshot";

export const DATA_FILE_NAME = "plumquill-data.json";
const FILE_FIELDS = "id,name,createdTime,modifiedTime,size,version";
const DATA_FILE_LIMIT = 8_000_000;
// The largest data file read: twice what this program writes, so that one another client made
// too large can still be read and shrunk from here, while a runaway one is never in memory.
const DATA_FILE_READ_LIMIT = 16_000_000;
// The largest merged snapshot written, as compact JSON.
const MERGED_LIMIT = 7_500_000;
// The notes a too large merge names, the largest first, from a size that matters.
const NAMED_NOTES = 3;
const NAMED_NOTE_BYTES = 100_000;
// Data files looked at in one listing, oldest first.
const LISTED_FILES = "10";
const LOCKED_TRIES = 3;
const DRIVE_ID = /^[A-Za-z0-9_-]{8,200}$/;
const JSON_PART = "Content-Type: application/json; charset=UTF-8";

export interface DriveFileRecord {
  id?: unknown;
  name?: unknown;
  createdTime?: unknown;
  modifiedTime?: unknown;
  size?: unknown;
  version?: unknown;
  [field: string]: unknown;
}

export type OpenedDataFile =
  | { data: Record<string, unknown>; file: DriveFileRecord; unchanged?: undefined }
  | { file: DriveFileRecord; unchanged: true; data?: undefined };

export const isDriveId = (id: unknown): id is string => typeof id === "string" && DRIVE_ID.test(id);

export const filesUrl = (id?: string): string =>
  `${DRIVE_API_URL}/drive/v3/files${id === undefined ? "" : `/${encodeURIComponent(id)}`}`;

// ---- the cache ----

function userPart(): string {
  const id = loadCloudSession()?.user?.id;
  return typeof id === "string" && id !== "" ? id : "unknown";
}

export const driveFileKey = (): string => `plumquill-cloud-drive-file-v1:${userPart()}`;
export const driveRevisionKey = (): string => `plumquill-cloud-drive-revision-v1:${userPart()}`;

export function loadDriveFileId(): string {
  const id = localStorage.getItem(driveFileKey());
  return isDriveId(id) ? id : "";
}

export function storeDriveFileId(id: unknown): void {
  if (isDriveId(id)) localStorage.setItem(driveFileKey(), id);
}

export function loadDriveVersionTag(): string {
  return localStorage.getItem(driveRevisionKey()) ?? "";
}

const trimmed = (value: unknown): string => (value === undefined || value === null ? "" : String(value).trim());

/** "version:N", else "modified:TIME:size:BYTES", else "" (which never matches). */
export function driveVersionTag(file: DriveFileRecord | null | undefined): string {
  const version = trimmed(file?.version);
  if (version) return `version:${version}`;
  const modified = trimmed(file?.modifiedTime);
  if (!modified) return "";
  const size = file?.size === undefined || file.size === null || file.size === "" || file.size === 0 ? "" : String(file.size);
  return `modified:${modified}:size:${size}`;
}

export function storeDriveVersionTag(file: DriveFileRecord | null | undefined): void {
  const tag = driveVersionTag(file);
  if (tag) localStorage.setItem(driveRevisionKey(), tag);
}

/** Forgets the data file Drive says is gone, and what this computer took from it. */
function forgetDataFile(): void {
  localStorage.removeItem(driveFileKey());
  localStorage.removeItem(driveRevisionKey());
  forgetMergeBaseNotes();
}

// ---- requests ----

const query = (pairs: Record<string, string>): string => new URLSearchParams(pairs).toString();

/** Whether Drive answered that the file asked for does not exist. */
export const isGone = (error: unknown): boolean => error instanceof DriveRequestError && error.status === 404;

export async function getDriveFileMeta(id: string): Promise<DriveFileRecord> {
  return (await driveFetch(`${filesUrl(id)}?${query({ fields: FILE_FIELDS })}`)).json();
}

const SNAPSHOT_LISTS = ["notes", "trash", "categories"] as const;
const NOTE_LISTS = ["notes", "trash"] as const;

const tooLargeToRead = (): Error => new Error(texts.driveDataTooLargeToRead(DATA_FILE_READ_LIMIT));

/**
 * The data file's content: an object whose lists, where present, are lists. A list member
 * of another kind is a damaged file, not an empty list: taking it as empty would empty this
 * computer's store. A file larger than `DATA_FILE_READ_LIMIT` is not read: by its `size`
 * when known, else once that much has arrived.
 */
export async function downloadSnapshot(id: string, size?: unknown): Promise<Record<string, unknown>> {
  if (Number(size) > DATA_FILE_READ_LIMIT) throw tooLargeToRead();
  const response = await driveFetch(`${filesUrl(id)}?alt=media`, { limit: { bytes: DATA_FILE_READ_LIMIT, tooLarge: tooLargeToRead } });
  let content: unknown;
  try {
    content = JSON.parse(await response.text());
  } catch {
    throw new Error(texts.driveDataMalformed());
  }
  if (content === null || typeof content !== "object" || Array.isArray(content)) throw new Error(texts.driveDataMalformed());
  const snapshot = content as Record<string, unknown>;
  if (SNAPSHOT_LISTS.some((key) => key in snapshot && !Array.isArray(snapshot[key]))) throw new Error(texts.driveDataMalformed());
  return snapshot;
}

const createdAt = (file: DriveFileRecord): number => {
  const time = Date.parse(String(file.createdTime));
  return Number.isNaN(time) ? Number.POSITIVE_INFINITY : time;
};

/** The order every computer sees the same: the oldest first, ties by id. */
const oldestFirst = (a: DriveFileRecord, b: DriveFileRecord): number =>
  createdAt(a) - createdAt(b) || (String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0);

/** The account's data files as Drive lists them now, the oldest first. */
export async function listDataFiles(): Promise<DriveFileRecord[]> {
  const listing = await driveFetch(
    `${filesUrl()}?${query({
      spaces: "appDataFolder",
      q: `name = '${DATA_FILE_NAME}' and trashed = false`,
      orderBy: "createdTime",
      pageSize: LISTED_FILES,
      fields: `files(${FILE_FIELDS})`,
    })}`,
  );
  const files = ((await listing.json()) as { files?: unknown } | null)?.files;
  if (!Array.isArray(files)) return [];
  return (files as DriveFileRecord[]).filter((file) => isDriveId(file?.id)).sort(oldestFirst);
}

const snapshotText = (snapshot: unknown): string => JSON.stringify(snapshot, null, 2);

export async function createDataFile(snapshot: unknown): Promise<DriveFileRecord> {
  const boundary = `plumquill-${randomUuid()}`;
  const metadata = JSON.stringify({ name: DATA_FILE_NAME, parents: ["appDataFolder"], mimeType: "application/json" });
  const body =
    `--${boundary}\r\n${JSON_PART}\r\n\r\n${metadata}\r\n` +
    `--${boundary}\r\n${JSON_PART}\r\n\r\n${snapshotText(snapshot)}\r\n` +
    `--${boundary}--`;
  const response = await driveFetch(`${DRIVE_API_URL}/upload/drive/v3/files?uploadType=multipart&fields=${FILE_FIELDS}`, {
    method: "POST",
    headers: { "Content-Type": `multipart/related; boundary=${boundary}` },
    body,
  });
  return response.json();
}

export async function updateDataFile(id: string, snapshot: unknown): Promise<DriveFileRecord> {
  const text = snapshotText(snapshot);
  if (new TextEncoder().encode(text).length > DATA_FILE_LIMIT) throw new Error(texts.driveDataTooLarge());
  const response = await driveFetch(
    `${DRIVE_API_URL}/upload/drive/v3/files/${encodeURIComponent(id)}?uploadType=media&fields=${FILE_FIELDS}`,
    { method: "PATCH", headers: { "Content-Type": "application/json; charset=UTF-8" }, body: text },
  );
  return response.json();
}

/** Deletes a file of the application-data folder; one already gone counts as deleted. */
export async function deleteDriveFile(id: string): Promise<void> {
  try {
    await driveFetch(filesUrl(id), { method: "DELETE" });
  } catch (error) {
    if (!isGone(error)) throw error;
  }
}

// ---- a merge too large ----

const noteId = (entry: unknown): string | undefined => {
  const id = (entry as { id?: unknown } | null)?.id;
  return typeof id === "string" && id !== "" ? id : undefined;
};

const utf8Bytes = (value: unknown): number => new TextEncoder().encode(JSON.stringify(value)).length;

/** A note as the user knows it: the start of its first line. */
function noteTitle(note: unknown): string {
  const content = (note as { content?: unknown } | null)?.content;
  const line = (typeof content === "string" ? content : "").trim().split("\n")[0].trim();
  return line.length > 20 ? `${line.slice(0, 20)}…` : line;
}

/**
 * Fails when the merged snapshot is over `MERGED_LIMIT` as compact JSON, naming what the
 * user can remove: the trash, and the largest notes with where each is (the trash, or only
 * on another device). A note purged here leaves the next merge, so the user can do it here.
 */
export function checkMergedSize(snapshot: { notes: readonly unknown[]; trash: readonly unknown[] }): void {
  const total = utf8Bytes(snapshot);
  if (total <= MERGED_LIMIT) return;
  const here = new Set(readNotes().map((note) => note.id));
  const sized = [
    ...snapshot.notes.map((note) => ({ note, trash: false })),
    ...snapshot.trash.map((note) => ({ note, trash: true })),
  ].map((entry) => ({ ...entry, bytes: utf8Bytes(entry.note) }));
  const largest = sized
    .filter((entry) => entry.bytes >= NAMED_NOTE_BYTES)
    .sort((a, b) => b.bytes - a.bytes)
    .slice(0, NAMED_NOTES);
  throw new Error(
    texts.mergedDataTooLarge({
      total,
      limit: MERGED_LIMIT,
      trash: { count: snapshot.trash.length, bytes: sized.filter((entry) => entry.trash).reduce((sum, entry) => sum + entry.bytes, 0) },
      largest: largest.map(({ note, trash, bytes }) => ({
        title: noteTitle(note),
        bytes,
        where: trash ? "trash" : here.has(String(noteId(note))) ? "here" : "elsewhere",
      })),
    }),
  );
}

// ---- two data files ----

type Snapshot = Record<string, unknown>;

const revisionOf = (entry: unknown): number => Number((entry as { revision?: unknown } | null)?.revision) || 0;

/**
 * `primary` with the notes and trash entries of `other` that it lacks, and those `other` holds
 * in a higher revision; every other member of `primary` as it is.
 */
export function foldDataFile(primary: Snapshot, other: Snapshot): Snapshot {
  const entries = (snapshot: Snapshot) =>
    NOTE_LISTS.flatMap((list) => (Array.isArray(snapshot[list]) ? (snapshot[list] as unknown[]) : []).map((entry) => ({ list, entry })));
  const theirs = new Map<string, { list: (typeof NOTE_LISTS)[number]; entry: unknown }>();
  for (const item of entries(other)) {
    const id = noteId(item.entry);
    if (id !== undefined) theirs.set(id, item);
  }
  const folded: Snapshot = { ...primary, notes: [], trash: [] };
  for (const item of entries(primary)) {
    const id = noteId(item.entry);
    const their = id === undefined ? undefined : theirs.get(id);
    if (id !== undefined) theirs.delete(id);
    const kept = their && revisionOf(their.entry) > revisionOf(item.entry) ? their : item;
    (folded[kept.list] as unknown[]).push(kept.entry);
  }
  for (const item of theirs.values()) (folded[item.list] as unknown[]).push(item.entry);
  return folded;
}

/**
 * Under the server lock: the oldest of `files` becomes the data file; the others are folded
 * into it and deleted once it holds them. One another computer deleted meanwhile is skipped.
 */
async function settleOnOldest(files: DriveFileRecord[], lock: ServerLock): Promise<OpenedDataFile> {
  let [file] = files;
  let data = await downloadSnapshot(String(file.id), file.size);
  const folded: string[] = [];
  for (const other of files.slice(1)) {
    let content: Snapshot;
    try {
      content = await downloadSnapshot(String(other.id), other.size);
    } catch (error) {
      if (isGone(error)) continue;
      throw error;
    }
    // A data file of a later format than this program writes is never rewritten here.
    if (newerFormat(data) || newerFormat(content)) continue;
    data = foldDataFile(data, content);
    folded.push(String(other.id));
  }
  if (folded.length > 0) {
    await callDriveFunction("mutationTicket");
    lock.beforeWrite();
    file = await updateDataFile(String(file.id), data);
  }
  storeDriveFileId(file.id);
  storeDriveVersionTag(file);
  for (const id of folded) await deleteDriveFile(id);
  return { data, file };
}

/**
 * Under the server lock, so that two devices never both create the data file: the data files
 * Drive lists, with `known` (which the listing may not show yet), settled on the oldest; none
 * at all is created from `initial` when `mayCreate`, else fails the pass.
 */
function settleUnderLock(initial: unknown, mayCreate: boolean, known?: DriveFileRecord): Promise<OpenedDataFile> {
  return withServerSyncLock(async (lock) => {
    const files = await listDataFiles();
    if (known && !files.some((file) => file.id === known.id)) files.push(known);
    files.sort(oldestFirst);
    if (files.length === 0) {
      if (!mayCreate) throw new Error(texts.driveDataFileGone());
      lock.beforeWrite();
      files.push(await createDataFile(initial));
    }
    return settleOnOldest(files, lock);
  });
}

async function settle(initial: unknown, mayCreate: boolean, known?: DriveFileRecord): Promise<OpenedDataFile> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await settleUnderLock(initial, mayCreate, known);
    } catch (error) {
      if (!(error instanceof ServerLockLapsed) || attempt === LOCKED_TRIES) throw error;
    }
  }
}

// ---- opening ----

async function openCached(id: string, initial: unknown, allowUnchanged: boolean): Promise<OpenedDataFile> {
  const file = await getDriveFileMeta(id);
  const tag = driveVersionTag(file);
  if (allowUnchanged && tag !== "" && tag === loadDriveVersionTag()) return { file, unchanged: true };
  if ((await listDataFiles()).some((listed) => listed.id !== id)) return settle(initial, false, file);
  const data = await downloadSnapshot(id, file.size);
  storeDriveVersionTag(file);
  return { data, file };
}

/**
 * The current remote snapshot, or word that it has not changed since this device read it.
 * `initial` is written only when this computer knows of no data file and Drive lists none.
 */
export async function openDataFile(initial: unknown, allowUnchanged = false): Promise<OpenedDataFile> {
  const cached = loadDriveFileId();
  if (!cached) return settle(initial, true);
  try {
    return await openCached(cached, initial, allowUnchanged);
  } catch (error) {
    // Any other failure fails the pass, and the next one asks for the same file again.
    if (!isGone(error)) throw error;
    console.warn("PlumQuill cached Drive file lookup failed", error);
    forgetDataFile();
    return settle(initial, false);
  }
}
