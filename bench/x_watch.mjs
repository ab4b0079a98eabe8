// The X events of bench/x_events.cpp as they happen, for timing windows by their map and
// focus events rather than by polling. Times are wall-clock milliseconds, as `wallNow`.
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";

/** Wall-clock milliseconds with a fraction, on the clock the watcher prints. */
export const wallNow = () => performance.timeOrigin + performance.now();

export async function watchX() {
  const helper = path.join(path.dirname(process.env.PLUMQUILL_PROGRAM), "bench", "x_events");
  const child = spawn(helper, [], { stdio: ["ignore", "pipe", "inherit"] });
  const events = [];
  const waiters = new Set();
  let ready;
  const started = new Promise((resolve) => (ready = resolve));
  readline.createInterface({ input: child.stdout }).on("line", (line) => {
    const [at, kind, xid, windowClass, pid] = line.split(" ");
    if (kind === "ready") return ready();
    const event = { at: Number(at), kind, xid: Number(xid), windowClass, pid: Number(pid) };
    events.push(event);
    for (const waiter of waiters) waiter(event);
  });
  await started;
  return {
    /** The first event since `after` (wall ms) that `matches`; waits for it when none has come. */
    next(matches, after, timeout = 30_000) {
      const found = events.find((event) => event.at >= after && matches(event));
      if (found) return Promise.resolve(found);
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          waiters.delete(waiter);
          reject(new Error("no such X event in time"));
        }, timeout);
        const waiter = (event) => {
          if (event.at < after || !matches(event)) return;
          clearTimeout(timer);
          waiters.delete(waiter);
          resolve(event);
        };
        waiters.add(waiter);
      });
    },
    stop: () => child.kill(),
  };
}
