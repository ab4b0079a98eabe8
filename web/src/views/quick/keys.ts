// The keys of quick mode: Ctrl+Enter (or Meta+Enter) saves, Escape hides the window.
import { context } from "../../context";
import { hideWindow } from "../../window/hide";
import { saveQuickMemo } from "./composer";

export function onQuickKeydown(event: KeyboardEvent): void {
  if (context.isListWindow) return;
  if (event.key === "Escape") {
    hideWindow();
  } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    void saveQuickMemo();
  }
}
