// The backend's sync lock: one device at a time changes the Drive data file. The lock is
// granted for 90 s and not renewed, so a step that would start writing more than 60 s after
// the grant gives up instead (another device may hold the lock by the time the write lands).
import { randomUuid } from "../../store/ids";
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

const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

export async function withServerSyncLock<T>(step: (lock: ServerLock) => Promise<T>): Promise<T> {
  const lockId = randomUuid();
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
