// Notes purged here whose copy the script service has or may still get: their create was
// queued, maybe already on its way, when the purge came. The list holds the note's "local-"
// id until that create is answered, then the service's id, which is purged at the service
// ahead of the rest of the queue. Kept with the page state until the service has taken the
// purge, so a failure, a restart or a crash retries it; the service purges an id it no longer
// has without complaint. A note that is merely missing from the store is never purged there:
// only a purge recorded here sends one.
import { invokeCommand } from "../../shell";
import { notePageStateChange } from "../../store/backup";
import { isLocalNoteId } from "../../store/ids";
import { readServicePurges, writeServicePurges } from "../../store/pageState";
import { readQueue } from "../../store/queue";
import type { LegacyCredentials } from "../mode";

function keepServicePurges(ids: readonly string[]): void {
  writeServicePurges(ids);
  notePageStateChange();
}

/** The user purged these notes here: those whose create is still queued are remembered, so
 *  that the service's copy goes too once the create is answered. */
export function recordLocalPurges(ids: readonly string[]): void {
  const creates = new Set(readQueue().flatMap((entry) => (entry.kind === "create" ? [entry.noteId] : [])));
  const onTheirWay = ids.filter((id) => isLocalNoteId(id) && creates.has(id));
  if (onTheirWay.length > 0) keepServicePurges([...new Set([...readServicePurges(), ...onTheirWay])]);
}

/** The create of `localId` was answered with the service's id: true when the note was purged
 *  here meanwhile, and its service copy is then to be purged in its turn. */
export function purgedOnItsWay(localId: string, serviceId: string): boolean {
  const ids = readServicePurges();
  if (!ids.includes(localId)) return false;
  keepServicePurges([...new Set(ids.map((id) => (id === localId ? serviceId : id)))]);
  return true;
}

/** Forgets the local ids whose create is no longer queued (purged before it was sent): at the
 *  start of a pass no create is on its way. */
export function forgetUnsentPurges(): void {
  const ids = readServicePurges();
  const creates = new Set(readQueue().flatMap((entry) => (entry.kind === "create" ? [entry.noteId] : [])));
  const kept = ids.filter((id) => !isLocalNoteId(id) || creates.has(id));
  if (kept.length !== ids.length) keepServicePurges(kept);
}

const waitingAtService = (): string[] => readServicePurges().filter((id) => !isLocalNoteId(id));

export const servicePurgesWaiting = (): boolean => waitingAtService().length > 0;

/** Purges every remembered note the service holds in one request and forgets them. Rejects
 *  with the failure; they are then remembered still. */
export async function sendServicePurges(credentials: LegacyCredentials): Promise<void> {
  const ids = waitingAtService();
  if (ids.length === 0) return;
  await invokeCommand("purge_google_notes", { ...credentials, ids });
  const sent = new Set(ids);
  keepServicePurges(readServicePurges().filter((id) => !sent.has(id)));
}
