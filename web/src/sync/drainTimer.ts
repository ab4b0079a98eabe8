// When `main` takes the queue to the synchronisation in force: 5 s after the last
// "sync-schedule", or 30 s after a failed drain. The page's wiring names what runs
// (`drainWith`), so a driver can ask for its own retry without reaching for the chooser.
import { context } from "../context";
import { QUEUE_DRAIN_DELAY, QUEUE_RETRY_DELAY } from "../constants";
import { inBackground } from "../background";

let drainTimer: ReturnType<typeof setTimeout> | undefined;
let drain: () => Promise<void> = async () => undefined;

export function drainWith(run: () => Promise<void>): void {
  drain = run;
}

function restartDrainTimer(delay: number): void {
  if (context.label !== "main") return;
  clearTimeout(drainTimer);
  drainTimer = setTimeout(() => {
    drainTimer = undefined;
    inBackground(drain);
  }, delay);
}

/** "sync-schedule" in any window: `main` drains 5 s after the last one. */
export function scheduleQueueDrain(): void {
  restartDrainTimer(QUEUE_DRAIN_DELAY);
}

/** After a failed drain: `main` tries again in 30 s (a new schedule replaces this wait). */
export function scheduleQueueRetry(): void {
  restartDrainTimer(QUEUE_RETRY_DELAY);
}
