// One save at a time per composer: a save asked for while the previous one still runs is
// ignored, so one text never becomes two notes sharing attachment ids. The guard is
// released however the save ends, failures included.

export function guardSave<A extends unknown[]>(save: (...args: A) => Promise<void>): (...args: A) => Promise<void> {
  let running = false;
  return async (...args: A) => {
    if (running) return;
    running = true;
    try {
      await save(...args);
    } finally {
      running = false;
    }
  };
}
