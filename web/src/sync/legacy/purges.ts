// Notes the script service stored after they were purged here: their create was on its way
// when the purge came, so the service's copy is purged too, ahead of the rest of the queue.
// Kept with the page state until the service has taken the purge, so a failure, a restart or
// a crash retries it; the service purges an id it no longer has without complaint.
import { invokeCommand } from "../../shell";
import { notePageStateChange } from "../../store/backup";
import { readServicePurges, writeServicePurges } from "../../store/pageState";
import type { LegacyCredentials } from "../mode";

function keepServicePurges(ids: readonly string[]): void {
  writeServicePurges(ids);
  notePageStateChange();
}

export function rememberServicePurge(id: string): void {
  keepServicePurges([...new Set([...readServicePurges(), id])]);
}

export const servicePurgesWaiting = (): boolean => readServicePurges().length > 0;

/** Purges every remembered note at the service in one request and forgets them. Rejects with
 *  the failure; they are then remembered still. */
export async function sendServicePurges(credentials: LegacyCredentials): Promise<void> {
  const ids = readServicePurges();
  if (ids.length === 0) return;
  await invokeCommand("purge_google_notes", { ...credentials, ids });
  const sent = new Set(ids);
  keepServicePurges(readServicePurges().filter((id) => !sent.has(id)));
}
