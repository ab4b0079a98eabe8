// The full synchronisation with the Drive data file. One pass at a time in a window, one
// window at a time on this computer (the lease), one device at a time for the write (the
// server lock); a merge is applied only when no window changed the store meanwhile.
import { currentWindow, emitEvent } from "../../shell";
import { errorText } from "../../errors";
import { CATEGORIES_KEY, loadCategories, type CategoryConfig } from "../../store/categories";
import { writePendingBackup } from "../../store/backup";
import { broadcastLocalNotes, readNotes, storeRevision } from "../../store/notes";
import { readQueue, writeQueue } from "../../store/queue";
import { PURGED_IDS_KEY, readPurgedIds } from "../../store/trash";
import { texts } from "../../texts";
import { clearSyncError, storeSyncError } from "../lastError";
import { deletePurgedDriveFiles, readPurgedDriveFiles, uploadMissingAttachments } from "./attachments";
import { callDriveFunction } from "./backend";
import { checkMergedSize, downloadSnapshot, isDriveId, loadDriveFileId, openDataFile, storeDriveVersionTag, updateDataFile } from "./dataFile";
import { acquireSyncLease, releaseSyncLease } from "./lease";
import { applyMerge, categoriesDirty, markCategoriesDirty, readLocalSide } from "./localState";
import { mergeSnapshot, storeAheadOfBase, type MergeResult } from "./merge";
import { ServerLockLapsed, withServerSyncLock, type ServerLock } from "./serverLock";
import { loadCloudSession } from "./session";
import { buildSnapshot, newerFormat } from "./snapshot";

const LEASE_WAIT = 15_000;
const MERGE_ATTEMPTS = 3;

export interface CloudSyncOptions {
  waitForLease?: boolean;
  interactive?: boolean;
}

function recordFailure(text: string): void {
  storeSyncError(text);
  emitEvent("sync-diagnostic", text).catch(() => undefined);
}

/** What the store looks like for the check before a merge is applied. */
const storeMark = (): string => `${storeRevision()}|${localStorage.getItem(CATEGORIES_KEY)}`;

/** A data file of a newer format is left as it is: this program would drop what it added. */
function readable(snapshot: Record<string, unknown>): Record<string, unknown> {
  if (newerFormat(snapshot)) throw new Error(texts.driveDataNewerFormat());
  return snapshot;
}

async function mergeUnderServerLock(fileId: string, lock: ServerLock): Promise<MergeResult> {
  const merge = mergeSnapshot(readable(await downloadSnapshot(fileId)), readLocalSide());
  checkMergedSize(merge.snapshot);
  lock.beforeWrite();
  storeDriveVersionTag(await updateDataFile(fileId, merge.snapshot));
  return merge;
}

/**
 * Merges, uploads and applies, trying again while the store moves under an attempt; resolves
 * with the categories it applied.
 */
async function mergeAndApply(fileId: string): Promise<CategoryConfig[]> {
  let lapsed = false;
  for (let attempt = 1; attempt <= MERGE_ATTEMPTS; attempt += 1) {
    const mark = storeMark();
    await callDriveFunction("mutationTicket");
    let merge: MergeResult;
    try {
      merge = await withServerSyncLock((lock) => mergeUnderServerLock(fileId, lock));
      lapsed = false;
    } catch (error) {
      if (!(error instanceof ServerLockLapsed)) throw error;
      lapsed = true;
      continue;
    }
    // The merge read the store of this moment: it stands while no window changed it since.
    if (storeMark() === mark) return applyMerge(merge);
  }
  throw lapsed ? new ServerLockLapsed() : new Error(texts.mergeKeptChanging());
}

async function pass(interactive: boolean): Promise<void> {
  const revision = storeRevision();
  const operations = new Set(readQueue().map((operation) => operation.operationId));
  const purged = new Set(readPurgedIds());
  const dirty = categoriesDirty();

  const uploaded = await uploadMissingAttachments();
  const localSnapshot = buildSnapshot(undefined, readNotes(), loadCategories());
  // Notes Drive has not seen are a change whether or not anything queued them (notes taken
  // over from another computer's folder, or sent to the script service before).
  const localChanges = operations.size > 0 || purged.size > 0 || dirty || uploaded || storeAheadOfBase(readLocalSide());
  const opened = await openDataFile(localSnapshot, !localChanges && !interactive);
  if (opened.unchanged && !localChanges) return;
  if (!opened.data) throw new Error(texts.driveDataMissing());
  readable(opened.data);

  const untouched =
    storeRevision() === revision && readQueue().length === 0 && readPurgedIds().length === 0 && !categoriesDirty();
  if (!localChanges && untouched) {
    // Nothing here to send: what Drive holds comes in, with what other devices removed.
    const merge = mergeSnapshot(opened.data, readLocalSide());
    if (!merge.changesDrive) {
      await applyMerge(merge);
      await broadcastLocalNotes();
      return;
    }
  }

  const fileId = opened.file.id || loadDriveFileId();
  if (!isDriveId(fileId)) throw new Error(texts.driveDataFileMissing());
  const categoriesApplied = JSON.stringify(await mergeAndApply(fileId));

  writeQueue(readQueue().filter((operation) => !operations.has(operation.operationId)));
  localStorage.setItem(PURGED_IDS_KEY, JSON.stringify(readPurgedIds().filter((id) => !purged.has(id))));
  // A category change saved after the merge was applied is still to be merged: its flag stays.
  if (dirty && JSON.stringify(loadCategories()) === categoriesApplied) markCategoriesDirty(false);
  await writePendingBackup().catch(() => undefined);
  await broadcastLocalNotes();
}

async function guardedPass(interactive: boolean): Promise<boolean> {
  try {
    // Noted with the purged ids: once the pass took those purges to Drive, their files go.
    const purgedFiles = readPurgedDriveFiles();
    await pass(interactive);
    await deletePurgedDriveFiles(purgedFiles);
    clearSyncError();
    return true;
  } catch (error) {
    recordFailure(errorText(error));
    console.warn("PlumQuill cloud sync failed", error);
    return false;
  }
}

// The request of this window in flight (waiting for the lease or running its pass).
let inFlight: { result: Promise<boolean>; interactive: boolean } | null = null;
// The pass that serves every request made while the one in flight runs, which may have read
// Drive and the queue before the change a request is about; it runs once that one ends, as
// the most any of its requests asked for.
let following: (Required<CloudSyncOptions> & { result: Promise<boolean> }) | null = null;

async function takeLeaseAndRun(waitForLease: boolean, interactive: boolean): Promise<boolean> {
  if (!(await acquireSyncLease(waitForLease ? LEASE_WAIT : 0))) {
    recordFailure(texts.syncLeaseBusy());
    return false;
  }
  try {
    return await guardedPass(interactive);
  } finally {
    releaseSyncLease();
  }
}

/** True when a pass succeeded or found nothing to do; false when it did not run or failed. */
export async function runCloudSync({ waitForLease = false, interactive = false }: CloudSyncOptions = {}): Promise<boolean> {
  for (;;) {
    const label = currentWindow();
    if ((label !== "main" && label !== "viewer") || !loadCloudSession() || !navigator.onLine) return false;
    if (inFlight) {
      if (!interactive || inFlight.interactive) {
        if (following) {
          following.waitForLease ||= waitForLease;
          following.interactive ||= interactive;
        } else {
          const next = { waitForLease, interactive, result: Promise.resolve(false) };
          next.result = inFlight.result.then(() => {
            following = null;
            return runCloudSync(next);
          });
          following = next;
        }
        return following.result;
      }
      // An interactive request runs a pass of its own once this window is idle.
      while (inFlight) await inFlight.result;
      continue;
    }
    const result = takeLeaseAndRun(waitForLease, interactive).catch((error: unknown) => {
      console.warn("PlumQuill cloud sync failed", error);
      return false;
    });
    const flight = { result, interactive };
    inFlight = flight;
    void result.then(() => {
      if (inFlight === flight) inFlight = null;
    });
    return result;
  }
}
