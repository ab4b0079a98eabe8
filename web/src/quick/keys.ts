// The keys of quick mode: Ctrl+Enter (or Meta+Enter) saves, Escape hides the window.
import { invokeCommand } from "../shell";
import { context } from "../context";
import { saveQuickMemo } from "./composer";

export function onQuickKeydown(event: KeyboardEvent): void {
  if (context.isListWindow) return;
  if (event.key === "Escape") {
    invokeCommand("hide_window").catch(() => undefined);
  } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    void saveQuickMemo();
  }
}
