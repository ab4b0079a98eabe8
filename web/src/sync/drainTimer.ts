// When `main` takes the queue to the synchronisation in force: 5 s after the last
// "sync-schedule", or 30 s after a failed drain.
import { context } from "../context";
import { QUEUE_DRAIN_DELAY, QUEUE_RETRY_DELAY } from "../constants";
import { inBackground } from "../background";
import { sync } from "./driver";

let drainTimer: ReturnType<typeof setTimeout> | undefined;

function restartDrainTimer(delay: number): void {
  if (context.label !== "main") return;
  clearTimeout(drainTimer);
  drainTimer = setTimeout(() => {
    drainTimer = undefined;
    inBackground(() => sync.drainQueue());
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
