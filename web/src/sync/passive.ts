// The passive synchronisation: at start-up, back online, on "sync-passive-request". It runs
// only online and at most once in 30 s, whichever synchronisation is in force.
import { PASSIVE_INTERVAL } from "../constants";

let lastRun = Number.NEGATIVE_INFINITY;

export async function passively(run: () => Promise<void>): Promise<void> {
  if (!navigator.onLine || Date.now() - lastRun < PASSIVE_INTERVAL) return;
  lastRun = Date.now();
  await run();
}
