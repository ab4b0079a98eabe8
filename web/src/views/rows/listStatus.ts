// The status line every list window writes; only the viewer shows it.
import { context } from "../../context";
import { byId } from "../../dom";
import { spaceWarning } from "../../store/space";
import { readQueue } from "../../store/queue";
import { pendingSyncFailure, setAsideNotice } from "../../sync/lastError";
import { texts } from "../../texts";

export function listStatus(text: string): void {
  const status = byId("viewerStatus");
  if (status.textContent !== text) status.textContent = text;
}

/** The count line for the notes drawn: with the changes still waiting, and while they wait
 *  after a failed synchronisation, that failure and its reason in place of the count; while
 *  changes the service refused are set aside, which; in the viewer, from 90 % of the store's
 *  ceiling on, how much room is left. */
export function countStatus(count: number): string {
  const queued = readQueue().length;
  const failure = pendingSyncFailure(queued);
  if (failure) return texts.syncFailedCount(queued, failure);
  // Only the viewer shows its line: the other windows need not measure the storage.
  const space = context.label === "viewer" ? spaceWarning() : "";
  return setAsideNotice() || space || texts.noteCount(count, queued);
}
