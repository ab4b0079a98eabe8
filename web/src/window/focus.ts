// Putting the focus into the quick text box.
import { context } from "../context";
import { byId } from "../dom";
import { spaceWarning } from "../store/space";
import { pendingSyncFailure, setAsideNotice } from "../sync/lastError";
import { texts } from "../texts";

let focusToken = 0;
let focusTimer: ReturnType<typeof setTimeout> | undefined;
let passing = false; // the focus is on its way through the reset button

// A key pressed on the way is meant for the text box: the way ends there, the key with it,
// rather than landing on the button (a request to focus can come in while the user types).
document.addEventListener(
  "keydown",
  () => {
    if (!passing) return;
    passing = false;
    ++focusToken;
    clearTimeout(focusTimer);
    if (document.activeElement === byId("imeFocusReset")) byId("noteInput").focus({ preventScroll: true });
  },
  true,
);

/** While changes wait after a failed synchronisation, the quick line says so, and why. */
function quickSyncFailure(): string {
  const failure = pendingSyncFailure();
  return failure ? texts.syncFailed(failure) : "";
}

function settingsShown(): boolean {
  return byId("settingsPanel").classList.contains("show");
}

/** Puts the focus into the quick text box, passing through a button so the input method resets. */
export function focusQuickInput(): void {
  if (context.isListWindow || !context.windowReady) return;
  const token = ++focusToken;
  const line = byId("statusText");
  const warning = context.quickNotice || spaceWarning();
  line.textContent = warning || quickSyncFailure() || setAsideNotice() || texts.saveHint();
  line.classList.toggle("notice", warning !== "");
  clearTimeout(focusTimer);
  const steps: [number, string][] = [
    [30, "noteInput"],
    [50, "imeFocusReset"],
    [30, "noteInput"],
  ];
  const run = (index: number): void => {
    passing = index < steps.length;
    if (!passing) return;
    const [wait, id] = steps[index];
    focusTimer = setTimeout(() => {
      if (token !== focusToken) return;
      if (settingsShown()) {
        passing = false;
        return;
      }
      byId(id).focus({ preventScroll: true });
      run(index + 1);
    }, wait);
  };
  run(0);
}
