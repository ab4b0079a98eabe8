// The parts of a note that the list rows and the board cards draw alike, and how a click
// on them expands the note. Every note text, file name and category name is set as text.
import { applyTextStyle } from "../../composer/applyStyle";
import type { NoteRecord } from "../../store/notes";
import { normalizeTextStyle } from "../../store/textStyle";
import { renderNoteFiles } from "./noteFiles";
import { renderNoteImages } from "./noteImages";

const EXPAND_DELAY = 240;

/** The note's text in its own style. */
export function noteText(note: NoteRecord): HTMLParagraphElement {
  const text = document.createElement("p");
  text.textContent = String(note.content ?? "");
  applyTextStyle(text, normalizeTextStyle(note.textStyle));
  return text;
}

/** The picture strip (filled only when the note has attachments) and the file buttons. */
export function noteAttachments(note: NoteRecord): [HTMLDivElement, HTMLDivElement] {
  const images = document.createElement("div");
  images.className = "note-images";
  if (Array.isArray(note.imageIds) && note.imageIds.length > 0) void renderNoteImages(images, note);
  const files = document.createElement("div");
  files.className = "note-files";
  renderNoteFiles(files, note);
  return [images, files];
}

export function deleteButton(title: string): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "note-delete";
  button.title = title;
  button.setAttribute("aria-label", title);
  button.textContent = "🗑";
  return button;
}

/** A single click outside `excluded` runs `action` 240 ms later, unless a double-click
 *  comes first; the returned function cancels a pending click. */
export function onSingleClick(element: HTMLElement, excluded: string, action: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cancel = (): void => clearTimeout(timer);
  element.addEventListener("click", (event) => {
    if ((event.target as Element | null)?.closest(excluded)) return;
    cancel();
    timer = setTimeout(action, EXPAND_DELAY);
  });
  element.addEventListener("dblclick", cancel);
  return cancel;
}
