// The lease in the local storage that every window shares: one window of this computer
// synchronises at a time. It lasts 90 s from its taking and is not renewed while a pass runs.
import { currentWindow } from "../../shell";
import { randomUuid } from "../../store/ids";
import { readJson } from "../../store/storage";

export const SYNC_LEASE_KEY = "plumquill-cloud-sync-lease-v1";
const LEASE_LIFETIME = 90_000;
const LEASE_POLL = 300;

/** This page's owner text; a reloaded page is a new owner. */
export const leaseOwnerId = `${currentWindow()}-${randomUuid()}`;

/**
 * Whether an owner is this window: this page, or an earlier page of the window, which is gone
 * (a window runs one page at a time), so that a window restarted after a crash goes on
 * instead of waiting for the lease its earlier page left.
 */
const ownWindow = (owner: unknown): boolean => typeof owner === "string" && owner.startsWith(`${currentWindow()}-`);

function heldByAnother(): boolean {
  const lease = readJson(SYNC_LEASE_KEY) as { owner?: unknown; expiresAt?: unknown } | null | undefined;
  if (lease === null || lease === undefined || typeof lease !== "object") return false;
  return !ownWindow(lease.owner) && Number(lease.expiresAt) > Date.now();
}

function tryTake(): boolean {
  if (heldByAnother()) return false;
  localStorage.setItem(SYNC_LEASE_KEY, JSON.stringify({ owner: leaseOwnerId, expiresAt: Date.now() + LEASE_LIFETIME }));
  return (readJson(SYNC_LEASE_KEY) as { owner?: unknown } | null)?.owner === leaseOwnerId;
}

/** Takes the lease, trying every 300 ms for up to `wait` ms (one try for 0). */
export async function acquireSyncLease(wait = 0): Promise<boolean> {
  const deadline = Date.now() + wait;
  for (;;) {
    if (tryTake()) return true;
    if (Date.now() >= deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, LEASE_POLL));
  }
}

export function releaseSyncLease(): void {
  const lease = readJson(SYNC_LEASE_KEY);
  const owner = (lease as { owner?: unknown } | null | undefined)?.owner;
  if (lease === undefined || owner === leaseOwnerId) localStorage.removeItem(SYNC_LEASE_KEY);
}
