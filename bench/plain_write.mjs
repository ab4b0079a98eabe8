// The disk's own cost, the baseline of the backup figures: a plain write + fsync + rename of
// the same bytes, as a backup is written, into a folder of the benchmark's own.
import fs from "node:fs";
import path from "node:path";

/** Writes `bytes` under a temporary name in `folder`, flushes and renames it into place
 *  (five names in turn); the time it took, in ms. */
export function plainWrite(folder, bytes, round) {
  const temp = path.join(folder, `plain-${round}.tmp`);
  const start = performance.now();
  const fd = fs.openSync(temp, "w", 0o600);
  fs.writeSync(fd, bytes);
  fs.fsyncSync(fd);
  fs.closeSync(fd);
  fs.renameSync(temp, path.join(folder, `plain-${round % 5}.json`));
  return performance.now() - start;
}
