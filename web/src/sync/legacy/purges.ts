// Notes the script service stored after they were purged here: their create was on its way
// when the purge came, so the service's copy is purged too, ahead of the rest of the queue.
// Kept under a key of their own until the service has taken the purge, so a failure or a
// restart retries it.
import { invokeCommand } from "../../shell";
import { readJson } from "../../store/storage";
import type { LegacyCredentials } from "../mode";

export const SERVICE_PURGES_KEY = "plumquill-legacy-purge-ids-v1";

function readServicePurges(): string[] {
  const stored = readJson(SERVICE_PURGES_KEY);
  return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string" && id !== "") : [];
}

function writeServicePurges(ids: readonly string[]): void {
  if (ids.length === 0) localStorage.removeItem(SERVICE_PURGES_KEY);
  else localStorage.setItem(SERVICE_PURGES_KEY, JSON.stringify(ids));
}

export function rememberServicePurge(id: string): void {
  writeServicePurges([...new Set([...readServicePurges(), id])]);
}

export const servicePurgesWaiting = (): boolean => readServicePurges().length > 0;

/** Purges every remembered note at the service in one request and forgets them. Rejects with
 *  the failure; they are then remembered still. */
export async function sendServicePurges(credentials: LegacyCredentials): Promise<void> {
  const ids = readServicePurges();
  if (ids.length === 0) return;
  await invokeCommand("purge_google_notes", { ...credentials, ids });
  const sent = new Set(ids);
  writeServicePurges(readServicePurges().filter((id) => !sent.has(id)));
}
