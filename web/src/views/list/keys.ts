// The keys of list and board windows: Ctrl+Z takes the last delete back, the post-it keys
// work the list, Escape closes what is open or dismisses the window.
import { inBackground } from "../../background";
import { context } from "../../context";
import { takeEscape, type Closable } from "../../window/escape";
import { isLightboxOpen } from "../lightbox";
import { undoLastDelete, undoPending } from "../trash/undo";
import { moveKeyboardSelection, selectedNoteElement } from "./selection";

export interface ListKeys {
  /** Draws the window's notes again after an undo. */
  render(): void;
  /** Post-it windows: opens the category composer. */
  openComposer?(): void;
  /** What Escape closes, topmost first. */
  closables: readonly Closable[];
}

function isTypingTarget(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return Boolean(element?.isContentEditable || element?.closest?.("input, textarea, select"));
}

/** The post-it keys; true when the key was theirs. */
function postItKey(event: KeyboardEvent, keys: ListKeys): boolean {
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  if ((event.key === "n" || event.key === "N") && plain) {
    event.preventDefault();
    keys.openComposer?.();
    return true;
  }
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    event.preventDefault();
    moveKeyboardSelection(event.key === "ArrowDown" ? 1 : -1);
    return true;
  }
  const row = selectedNoteElement();
  if (event.key === "Enter") {
    if (!row) return true;
    event.preventDefault();
    row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    return true;
  }
  if (event.key === "Delete") {
    if (!row) return true;
    event.preventDefault();
    row.querySelector<HTMLButtonElement>(".note-delete")?.click();
    return true;
  }
  return false;
}

export function wireListKeys(keys: ListKeys): void {
  document.addEventListener("keydown", (event) => {
    if (!context.isListWindow) return;
    const typing = isTypingTarget(event.target);
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "z" && !typing && undoPending()) {
      event.preventDefault();
      inBackground(() => undoLastDelete(keys.render));
      return;
    }
    if (context.windowCategory && !typing && !isLightboxOpen() && postItKey(event, keys)) return;
    takeEscape(event, keys.closables);
  });
}
