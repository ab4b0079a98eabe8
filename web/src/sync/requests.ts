// What a window asks of `main`'s synchronisation. A request that cannot be sent is dropped:
// the next one, or the passive synchronisation, comes soon enough.
import { emitEvent } from "../shell";

/** "sync-request": `main` synchronises now. */
export const requestSync = (): Promise<void> => emitEvent("sync-request").catch(() => undefined);

/** "sync-passive-request": `main` synchronises unless it did so within the last 30 s. */
export const requestPassiveSync = (): Promise<void> => emitEvent("sync-passive-request").catch(() => undefined);

/** "sync-board-request": the sync button's forced synchronisation; rejects when it cannot be
 *  sent, so that the button can say so. */
export function requestBoardSync(requestId: string): Promise<void> {
  return emitEvent("sync-board-request", { requestId });
}
