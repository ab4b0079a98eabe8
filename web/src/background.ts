// Work started without waiting for it.

/** Runs an operation without waiting for it; a failure, thrown or rejected, is only logged. */
export function inBackground(call: () => Promise<void>): void {
  Promise.resolve().then(call).catch((error) => console.warn(error));
}
