// The window's activations. WebKitGTK hands the page two focus events for one activation of
// its window (the view's focus and the window's, a few milliseconds apart, with no blur
// between); a handler here runs once per activation, however many focus events it brings.
let active = false;
const handlers: (() => void)[] = [];

function watch(): void {
  window.addEventListener("blur", () => {
    active = false;
  });
  window.addEventListener("focus", () => {
    if (active) return;
    active = true;
    for (const handler of handlers) handler();
  });
}

/** Runs `handler` each time the window becomes the active one. */
export function onActivation(handler: () => void): void {
  if (handlers.length === 0) watch();
  handlers.push(handler);
}
