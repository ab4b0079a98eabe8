// The backend's sync lock: one device at a time changes the Drive data file. The lock is
// granted for 90 s and not renewed, so a step that would start writing more than 60 s after
// the grant gives up instead (another device may hold the lock by the time the write lands).
// Each window of this computer asks under a lock id of its own that stays the same from page
// to page, so a window restarted after a crash is granted the lock its earlier page held.
import { currentWindow } from "../../shell";
import { notePageStateChange, writePendingBackup } from "../../store/backup";
import { randomUuid } from "../../store/ids";
import { readSyncLockId, writeSyncLockId } from "../../store/pageState";
import { texts } from "../../texts";
import { callRpc } from "./backend";

const ACQUIRE = "plumquill_client_try_acquire_sync_lock";
const RELEASE = "plumquill_client_release_sync_lock";
const LOCK_TTL_SECONDS = 90;
const LOCK_WAIT = 15_000;
const LOCK_POLL = 250;
export const WRITE_WINDOW = 60_000;

/** A step that ran too long under the lock to write safely; the caller tries again. */
export class ServerLockLapsed extends Error {
  constructor() {
    super(texts.serverLockLapsed());
  }
}

export interface ServerLock {
  /** Throws `ServerLockLapsed` once the write window of the grant has passed. */
  beforeWrite(): void;
}

/** This window's lock id, made at its first use and on disk in a backup before the backend
 *  hears it: a crash in the pass that first sends it would otherwise leave the lock held
 *  under an id the next page never knew, for up to 90 s. */
async function windowLockId(): Promise<string> {
  const label = currentWindow();
  const stored = readSyncLockId(label);
  if (stored !== null) return stored;
  const made = randomUuid();
  writeSyncLockId(label, made);
  notePageStateChange();
  // A backup that cannot be written leaves only that wait after a crash: the pass goes on.
  await writePendingBackup().catch(() => undefined);
  return made;
}

// Whether a step of this page holds the window's lock id. A pass runs its steps one at a
// time, but steps that overlap must not share the id: the backend grants one id twice.
let windowIdInUse = false;

const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

export async function withServerSyncLock<T>(step: (lock: ServerLock) => Promise<T>): Promise<T> {
  const ownsWindowId = !windowIdInUse;
  windowIdInUse = true;
  try {
    return await lockedStep(ownsWindowId ? await windowLockId() : randomUuid(), step);
  } finally {
    if (ownsWindowId) windowIdInUse = false;
  }
}

async function lockedStep<T>(lockId: string, step: (lock: ServerLock) => Promise<T>): Promise<T> {
  const deadline = Date.now() + LOCK_WAIT;
  let requestedAt: number;
  for (;;) {
    requestedAt = Date.now();
    if (await callRpc(ACQUIRE, { p_lock_id: lockId, p_ttl_seconds: LOCK_TTL_SECONDS })) break;
    await sleep(LOCK_POLL);
    if (Date.now() >= deadline) throw new Error(texts.serverLockBusy());
  }
  const grantedBy = requestedAt;
  const lock: ServerLock = {
    beforeWrite() {
      if (Date.now() - grantedBy > WRITE_WINDOW) throw new ServerLockLapsed();
    },
  };
  try {
    return await step(lock);
  } finally {
    await callRpc(RELEASE, { p_lock_id: lockId }).catch((error) => console.warn("PlumQuill sync lock release failed", error));
  }
}
