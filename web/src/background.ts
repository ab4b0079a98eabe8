// Work started without waiting for it.

/** Runs an operation without waiting for it; a failure, thrown or rejected, is only logged. */
export function inBackground(call: () => Promise<void>): void {
  Promise.resolve().then(call).catch((error) => console.warn(error));
}

/** Resolves in a task of its own, after the tasks already waiting (input, what the native
 *  side delivers to any window); unlike a timer, with no wait of its own. */
export function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
