// What the pointer holds in this window: the element a primary-button press landed on, until
// the release or cancel of that press. Rows read it to keep the row under a press across a
// rendering, and the delete and restore buttons to act only on a click the user aimed at them.

let pressed: Element | null = null;
let watching = false;

/** Starts following the presses of this window (once; the views call it as they set up). */
export function watchPointerHold(): void {
  if (watching) return;
  watching = true;
  // Capturing, so a handler that stops the press (the reorder handle) cannot hide it.
  document.addEventListener("pointerdown", (event) => {
    if (event.button === 0) pressed = event.target instanceof Element ? event.target : null;
  }, true);
  const release = (): void => {
    // The click that follows the release still reads the press.
    setTimeout(() => (pressed = null));
  };
  document.addEventListener("pointerup", release, true);
  document.addEventListener("pointercancel", release, true);
}

/** Runs `action` once the press held now has ended and its click has been handled. */
export function afterRelease(action: () => void): void {
  const run = (): void => {
    document.removeEventListener("pointerup", run, true);
    document.removeEventListener("pointercancel", run, true);
    setTimeout(action);
  };
  document.addEventListener("pointerup", run, true);
  document.addEventListener("pointercancel", run, true);
}

/** The element of `selector` the held press started in, or none. */
export function heldElement(selector: string): HTMLElement | null {
  return pressed?.closest<HTMLElement>(selector) ?? null;
}

/**
 * Whether a click on `button` is one the user aimed at it: one from the keyboard or from the
 * page, or a single pointer click pressed and released on this very button. The second click
 * of a double click is not, nor a release on a button that moved under the pointer since
 * the press (the row below slid up after the first click took its row away).
 */
export function aimedAt(event: MouseEvent, button: Element): boolean {
  if (event.detail === 0) return true;
  return event.detail === 1 && pressed !== null && button.contains(pressed);
}
