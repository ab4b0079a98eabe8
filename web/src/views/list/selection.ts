// The row chosen with the arrow keys; the choice outlives renderings.
import { byId } from "../../dom";

let keyboardSelectedNoteId = "";

export const selectedNoteId = (): string => keyboardSelectedNoteId;

export const listRows = (): HTMLElement[] => [...byId("notesList").querySelectorAll<HTMLElement>(":scope > .viewer-note")];

export function selectNoteByKeyboard(row: HTMLElement | null): void {
  for (const other of listRows()) other.classList.remove("keyboard-selected");
  if (!row) {
    keyboardSelectedNoteId = "";
    return;
  }
  keyboardSelectedNoteId = row.dataset.noteId ?? "";
  row.classList.add("keyboard-selected");
  row.scrollIntoView({ block: "nearest" });
}

export function selectedNoteElement(): HTMLElement | null {
  if (!keyboardSelectedNoteId) return null;
  return byId("notesList").querySelector<HTMLElement>(`.viewer-note[data-note-id="${CSS.escape(keyboardSelectedNoteId)}"]`);
}

export function moveKeyboardSelection(delta: 1 | -1): void {
  const rows = listRows();
  if (rows.length === 0) return;
  const current = rows.findIndex((row) => row.dataset.noteId === keyboardSelectedNoteId);
  const next = current < 0 ? (delta > 0 ? 0 : rows.length - 1) : Math.min(rows.length - 1, Math.max(0, current + delta));
  selectNoteByKeyboard(rows[next]);
}
