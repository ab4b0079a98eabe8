// Kill-and-restart trials: the whole program killed at a moment after a user's action, as a
// power cut ends it, and what must still be there once it starts again.
import { setTimeout as sleep } from "node:timers/promises";

import { backupFiles, readBackup } from "./quick_note.mjs";

/** The moments of the kills, in ms after the action: spread over 0 to 1,000 ms, `count` of
 *  them (E2E_KILL_TRIALS, for a longer run by hand, else `count`). */
export function killDelays(count) {
  const trials = Number(process.env.E2E_KILL_TRIALS) || count;
  return Array.from({ length: trials }, (_, i) => Math.round((1000 * i) / Math.max(trials - 1, 1)));
}

/** Kills the whole program `delay` ms after `tree` (its processes, taken before the action)
 *  was acted on; `done` is asked just before the kill whether the program said it was done,
 *  and its answer is returned. */
export async function crashAfter(program, tree, delay, done) {
  await sleep(delay);
  const said = await done().catch(() => false);
  await program.crash(tree);
  return said;
}

/** Whether any backup file of the profile satisfies `holds` (given its parsed content). */
export function backupsHold(profile, holds) {
  return backupFiles(profile).some((name) => {
    try {
      return holds(readBackup(profile, name));
    } catch {
      return false;
    }
  });
}
