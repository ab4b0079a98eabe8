// Escape closes the topmost thing open in the window, in a fixed order; with nothing open it
// dismisses the window.
import { hideWindow } from "./hide";

export interface Closable {
  isOpen(): boolean;
  close(): void;
}

function escapeWindow(closables: readonly Closable[]): void {
  const open = closables.find((closable) => closable.isOpen());
  if (open) open.close();
  else hideWindow();
}

/** Escape pressed: the page takes the key, since the web view would hand an unhandled key back
 *  to a window it has just hidden, and closes or dismisses. False for any other key. */
export function takeEscape(event: KeyboardEvent, closables: readonly Closable[]): boolean {
  if (event.key !== "Escape") return false;
  event.preventDefault();
  escapeWindow(closables);
  return true;
}
