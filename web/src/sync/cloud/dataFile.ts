// The Drive data file "plumquill-data.json" in the application-data folder: finding it,
// creating it once, reading and writing it, and the per-user cache of its id and version.
import { DRIVE_API_URL } from "@plumquill/build-settings";
import { randomUuid } from "../../store/ids";
import { texts } from "../../texts";
import { driveFetch } from "./driveAccess";
import { ServerLockLapsed, withServerSyncLock } from "./serverLock";
import { loadCloudSession } from "./session";

export const DATA_FILE_NAME = "plumquill-data.json";
const FILE_FIELDS = "id,name,modifiedTime,size,version";
const DATA_FILE_LIMIT = 8_000_000;
const LOCKED_TRIES = 3;
const DRIVE_ID = /^[A-Za-z0-9_-]{8,200}$/;
const JSON_PART = "Content-Type: application/json; charset=UTF-8";

export interface DriveFileRecord {
  id?: unknown;
  name?: unknown;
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

function forgetDataFile(): void {
  localStorage.removeItem(driveFileKey());
  localStorage.removeItem(driveRevisionKey());
}

// ---- requests ----

const query = (pairs: Record<string, string>): string => new URLSearchParams(pairs).toString();

export async function getDriveFileMeta(id: string): Promise<DriveFileRecord> {
  return (await driveFetch(`${filesUrl(id)}?${query({ fields: FILE_FIELDS })}`)).json();
}

const SNAPSHOT_LISTS = ["notes", "trash", "categories"] as const;

/**
 * The data file's content: an object whose lists, where present, are lists. A list member
 * of another kind is a damaged file, not an empty list: taking it as empty would empty this
 * computer's store.
 */
export async function downloadSnapshot(id: string): Promise<Record<string, unknown>> {
  const content: unknown = JSON.parse(await (await driveFetch(`${filesUrl(id)}?alt=media`)).text());
  if (content === null || typeof content !== "object" || Array.isArray(content)) throw new Error(texts.driveDataMalformed());
  const snapshot = content as Record<string, unknown>;
  if (SNAPSHOT_LISTS.some((key) => key in snapshot && !Array.isArray(snapshot[key]))) throw new Error(texts.driveDataMalformed());
  return snapshot;
}

export async function findDataFile(): Promise<DriveFileRecord | undefined> {
  const listing = await driveFetch(
    `${filesUrl()}?${query({
      spaces: "appDataFolder",
      q: `name = '${DATA_FILE_NAME}' and trashed = false`,
      pageSize: "1",
      fields: `files(${FILE_FIELDS})`,
    })}`,
  );
  const files = ((await listing.json()) as { files?: unknown } | null)?.files;
  return Array.isArray(files) ? (files[0] as DriveFileRecord | undefined) : undefined;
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

// ---- opening ----

async function openCached(id: string, allowUnchanged: boolean): Promise<OpenedDataFile> {
  const file = await getDriveFileMeta(id);
  const tag = driveVersionTag(file);
  if (allowUnchanged && tag !== "" && tag === loadDriveVersionTag()) return { file, unchanged: true };
  const data = await downloadSnapshot(id);
  storeDriveVersionTag(file);
  return { data, file };
}

/** Finds or creates the data file under the server lock, so two devices make one file. */
function findOrCreate(initial: unknown): Promise<OpenedDataFile> {
  return withServerSyncLock(async (lock) => {
    let file = await findDataFile();
    if (!file) {
      lock.beforeWrite();
      file = await createDataFile(initial);
    }
    storeDriveFileId(file.id);
    const data = await downloadSnapshot(String(file.id));
    storeDriveVersionTag(file);
    return { data, file };
  });
}

/** The current remote snapshot, or word that it has not changed since this device read it. */
export async function openDataFile(initial: unknown, allowUnchanged = false): Promise<OpenedDataFile> {
  const cached = loadDriveFileId();
  if (cached) {
    try {
      return await openCached(cached, allowUnchanged);
    } catch (error) {
      console.warn("PlumQuill cached Drive file lookup failed", error);
      forgetDataFile();
    }
  }
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await findOrCreate(initial);
    } catch (error) {
      if (!(error instanceof ServerLockLapsed) || attempt === LOCKED_TRIES) throw error;
    }
  }
}
