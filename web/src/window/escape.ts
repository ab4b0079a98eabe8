// Escape closes the topmost thing open in the window, in a fixed order; with nothing open it
// dismisses the window.
import { hideWindow } from "./hide";

export interface Closable {
  isOpen(): boolean;
  close(): void;
}

export function escapeWindow(closables: readonly Closable[]): void {
  const open = closables.find((closable) => closable.isOpen());
  if (open) open.close();
  else hideWindow();
}
