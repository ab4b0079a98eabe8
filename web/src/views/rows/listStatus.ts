// The status line every list window writes; only the viewer shows it.
import { byId } from "../../dom";
import { readQueue } from "../../store/queue";
import { pendingSyncFailure, setAsideNotice } from "../../sync/lastError";
import { texts } from "../../texts";

export function listStatus(text: string): void {
  const status = byId("viewerStatus");
  if (status.textContent !== text) status.textContent = text;
}

/** The count line for the notes drawn: with the changes still waiting, and while they wait
 *  after a failed synchronisation, that failure and its reason in place of the count; while
 *  changes the service refused are set aside, which. */
export function countStatus(count: number): string {
  const queued = readQueue().length;
  const failure = pendingSyncFailure();
  return failure ? texts.syncFailedCount(queued, failure) : setAsideNotice() || texts.noteCount(count, queued);
}
