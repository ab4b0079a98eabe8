// Putting the focus into the quick text box.
import { context } from "../context";
import { byId } from "../dom";
import { texts } from "../texts";

let focusToken = 0;
let focusTimer: ReturnType<typeof setTimeout> | undefined;

function settingsShown(): boolean {
  return byId("settingsPanel").classList.contains("show");
}

/** Puts the focus into the quick text box, passing through a button so the input method resets. */
export function focusQuickInput(): void {
  if (context.isListWindow || !context.windowReady) return;
  const token = ++focusToken;
  byId("statusText").textContent = context.quickNotice || texts.saveHint();
  clearTimeout(focusTimer);
  const steps: [number, string][] = [
    [30, "noteInput"],
    [50, "imeFocusReset"],
    [30, "noteInput"],
  ];
  const run = (index: number): void => {
    if (index >= steps.length) return;
    const [wait, id] = steps[index];
    focusTimer = setTimeout(() => {
      if (token !== focusToken || settingsShown()) return;
      byId(id).focus({ preventScroll: true });
      run(index + 1);
    }, wait);
  };
  run(0);
}
