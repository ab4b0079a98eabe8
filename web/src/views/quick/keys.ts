// The keys of quick mode: Ctrl+Enter (or Meta+Enter) saves, Escape hides the window.
import { context } from "../../context";
import { takeEscape } from "../../window/escape";
import { saveQuickMemo } from "./composer";

export function onQuickKeydown(event: KeyboardEvent): void {
  if (context.isListWindow) return;
  // Nothing of a quick window closes before the window itself.
  if (takeEscape(event, [])) return;
  if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    void saveQuickMemo();
  }
}
