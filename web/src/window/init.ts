// The last start-up step of a window: geometry, then ask to be shown, then take the focus.
import { invokeCommand } from "../shell";
import { context } from "../context";
import { byId, delay } from "../dom";
import { focusQuickInput } from "./focus";
import { initWindowGeometry } from "./windowGeometry";

/** `onResized` runs after each resize of the window. */
export async function finishWindowInit(onResized: () => void): Promise<void> {
  if (!context.isBoard) await Promise.resolve().then(() => initWindowGeometry(onResized)).catch(() => undefined);
  // A quick window is shown with the focus on it: the keys typed at once go to the text box.
  if (!context.isListWindow) byId("noteInput").focus({ preventScroll: true });
  await invokeCommand("show_initialized_window").catch(() => undefined);
  await delay(20);
  context.windowReady = true;
  focusQuickInput();
}
