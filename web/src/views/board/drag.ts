// Cards dragged inside the board window: from a card's handle onto a panel's notes, before
// or after the card under the pointer, or last when the pointer is over no other card.
import { byId } from "../../dom";

const BOARD_DRAG_TYPE = "text/plumquill-id";

let boardDragNoteId = "";
let boardInsertNoteId = "";
let boardInsertAfter = false;

function clearInsertMarkers(): void {
  boardInsertNoteId = "";
  boardInsertAfter = false;
  for (const marked of byId("boardArea").querySelectorAll(".board-insert-before, .board-insert-after")) {
    marked.classList.remove("board-insert-before", "board-insert-after");
  }
}

function clearDropTargets(): void {
  for (const panel of byId("boardArea").querySelectorAll(".board-panel.drop-target")) panel.classList.remove("drop-target");
}

/** The handle starts the drag of its card. */
export function wireCardDrag(handle: HTMLElement, card: HTMLElement, noteId: string): void {
  handle.draggable = true;
  handle.addEventListener("dragstart", (event) => {
    boardDragNoteId = noteId;
    event.dataTransfer?.setData(BOARD_DRAG_TYPE, noteId);
    if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
    card.classList.add("dragging");
  });
  handle.addEventListener("dragend", () => {
    boardDragNoteId = "";
    card.classList.remove("dragging");
    clearInsertMarkers();
    clearDropTargets();
  });
}

/** A panel's notes area takes card drops; `move` places the dropped note. Other drags (files
 *  from other programs) keep their default, so nothing is dropped here. */
export function wireCardDrop(area: HTMLElement, panel: HTMLElement, move: (noteId: string, referenceId: string, after: boolean) => void): void {
  area.addEventListener("dragover", (event) => {
    if (!boardDragNoteId && !event.dataTransfer?.types.includes(BOARD_DRAG_TYPE)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
    panel.classList.add("drop-target");
    clearInsertMarkers();
    const card = (event.target as Element | null)?.closest<HTMLElement>(".board-note");
    const id = card?.dataset.noteId ?? "";
    if (!card || !id || id === boardDragNoteId) return;
    const box = card.getBoundingClientRect();
    boardInsertNoteId = id;
    boardInsertAfter = event.clientY >= box.top + box.height / 2;
    card.classList.add(boardInsertAfter ? "board-insert-after" : "board-insert-before");
  });
  area.addEventListener("dragleave", (event) => {
    const to = event.relatedTarget as Node | null;
    if (!to || !panel.contains(to)) panel.classList.remove("drop-target");
  });
  area.addEventListener("drop", (event) => {
    event.preventDefault();
    panel.classList.remove("drop-target");
    const id = event.dataTransfer?.getData(BOARD_DRAG_TYPE) || boardDragNoteId;
    const [referenceId, after] = [boardInsertNoteId, boardInsertAfter];
    clearInsertMarkers();
    // The drop may redraw the board before the dragged handle hears its drag end.
    boardDragNoteId = "";
    if (id) move(id, referenceId, after);
  });
}
