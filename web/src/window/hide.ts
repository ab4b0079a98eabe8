// Dismissing the window.
import { invokeCommand } from "../shell";

/** Dismisses this window; the native side syncs first, then hides or closes it. */
export const hideWindow = (): void => void invokeCommand("hide_window").catch(() => undefined);
