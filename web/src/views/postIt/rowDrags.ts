// The two drags of a post-it row: held still for a moment it goes to the native drag,
// which follows the pointer to another post-it window; its handle reorders the list.
import { context } from "../../context";
import { beginNoteDrag } from "../../window/desktop";
import { isEditingRow } from "../rows/inlineEditor";
import type { ShownNote } from "../rows/keptRows";
import { texts } from "../../texts";

const HOLD_DELAY = 160;

/** Parts of a row a press there does not drag. */
const NOT_A_HOLD = "button, .note-reorder-handle, .note-image-frame";

let reorderNoteId = "";

function holdToDrag(row: HTMLElement, shown: ShownNote): void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = (): void => clearTimeout(timer);
  row.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || (event.target as Element | null)?.closest(NOT_A_HOLD)) return;
    stop();
    // The release ends the hold wherever it lands: on another row, or after a rendering
    // took this row away.
    document.addEventListener("pointerup", stop, { capture: true, once: true });
    document.addEventListener("pointercancel", stop, { capture: true, once: true });
    timer = setTimeout(() => {
      if (!row.isConnected || isEditingRow(row)) return;
      // The native drag takes the pointer: a selection the press began would outlive it.
      window.getSelection()?.removeAllRanges();
      row.classList.add("dragging");
      beginNoteDrag(shown.note, context.label).catch(() => row.classList.remove("dragging"));
    }, HOLD_DELAY);
  });
}

function clearReorderTargets(): void {
  for (const marked of document.querySelectorAll(".reorder-target")) marked.classList.remove("reorder-target");
}

function reorderHandle(row: HTMLElement, shown: ShownNote, reorder: (draggedId: string, targetId: string) => void): HTMLElement {
  const id = shown.note.id; // a row is kept only for its own note
  const handle = document.createElement("span");
  handle.className = "note-reorder-handle";
  handle.title = texts.rowHandleTitle();
  handle.setAttribute("aria-label", texts.rowHandleLabel());
  handle.textContent = "⋮⋮";
  let lastTarget = "";
  handle.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    // No reorder while a note of the list is edited in place.
    if (row.parentElement?.classList.contains("editing-note")) return;
    reorderNoteId = id;
    lastTarget = id;
    row.classList.add("reordering");
    handle.setPointerCapture(event.pointerId);
  });
  handle.addEventListener("pointermove", (event) => {
    if (reorderNoteId !== id) return;
    const under = document.elementFromPoint(event.clientX, event.clientY)?.closest<HTMLElement>(".viewer-note");
    const candidate = under?.dataset.noteId ?? "";
    if (!candidate || candidate === lastTarget) return;
    clearReorderTargets();
    lastTarget = candidate;
    if (candidate !== id) under!.classList.add("reorder-target");
  });
  const finish = (event: PointerEvent): void => {
    if (reorderNoteId !== id) return;
    event.preventDefault();
    event.stopPropagation();
    try {
      handle.releasePointerCapture(event.pointerId);
    } catch {
      // the capture ended already
    }
    const target = lastTarget;
    reorderNoteId = "";
    lastTarget = "";
    row.classList.remove("reordering");
    clearReorderTargets();
    if (target && target !== id) reorder(id, target);
  };
  handle.addEventListener("pointerup", finish);
  handle.addEventListener("pointercancel", finish);
  return handle;
}

/** Gives a post-it row its handle and both drags. */
export function decoratePostItRow(row: HTMLElement, shown: ShownNote, reorder: (draggedId: string, targetId: string) => void): void {
  row.prepend(reorderHandle(row, shown, reorder));
  holdToDrag(row, shown);
}
