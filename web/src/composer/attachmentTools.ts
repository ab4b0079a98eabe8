// The attach button, chooser and strip that inline editors of list rows and board cards get.
import { showNotice } from "../notice";
import type { NoteRecord } from "../store/notes";
import { isFileDrag } from "./fileDrop";
import { addPendingFiles, commitPendingAttachments, revokePreviews, type PendingFile, type PendingImage } from "./pending";
import { renderPendingAttachments } from "./strip";
import { texts } from "../texts";

const SVG = "http://www.w3.org/2000/svg";

/** An attach button with the paper-clip icon and its title, and the hidden chooser input it opens. */
export function attachControls(): [HTMLButtonElement, HTMLInputElement] {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "attachment-button";
  // The same clip, sized and stroked by the stylesheet, as the attach buttons of the markup.
  const icon = document.createElementNS(SVG, "svg");
  icon.setAttribute("class", "clip-icon");
  icon.setAttribute("viewBox", "0 0 24 24");
  icon.setAttribute("aria-hidden", "true");
  const path = document.createElementNS(SVG, "path");
  path.setAttribute("d", "M16.5 6.5v9a4.5 4.5 0 0 1-9 0V5a3 3 0 0 1 6 0v10a1.5 1.5 0 0 1-3 0V6.5");
  icon.append(path);
  button.replaceChildren(icon);
  button.title = texts.attachLabel();
  button.setAttribute("aria-label", texts.attachLabel());
  const input = document.createElement("input");
  input.type = "file";
  input.multiple = true;
  input.hidden = true;
  return [button, input];
}

export interface AttachmentTools {
  hasPending(): boolean;
  commit(): Promise<void>;
  cancel(): void;
  remove(): void;
}

export function createAttachmentTools(editor: HTMLElement, note: NoteRecord): AttachmentTools {
  const images: PendingImage[] = [];
  const files: PendingFile[] = [];
  const cap = Math.max(0, 8 - (note.imageIds?.length ?? 0));
  const block = document.createElement("div");
  block.className = "inline-attachment-tools";
  const [button, input] = attachControls();
  const strip = document.createElement("div");
  strip.className = "quick-image-preview inline-attachment-preview";
  block.append(button, input, strip);
  editor.after(block);

  const redraw = (): void => renderPendingAttachments(strip, images, files, redraw);
  const take = (list: readonly File[]): void => {
    const refusal = addPendingFiles(list, images, files, cap);
    redraw();
    if (refusal) showNotice("viewerStatus", refusal);
    editor.focus();
  };
  button.addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const chosen = [...(input.files ?? [])];
    input.value = "";
    take(chosen);
  });
  editor.addEventListener("dragover", (event) => {
    if (isFileDrag(event)) event.preventDefault();
  });
  editor.addEventListener("drop", (event) => {
    const dropped = [...(event.dataTransfer?.files ?? [])];
    if (dropped.length === 0) return;
    event.preventDefault();
    take(dropped);
  });

  return {
    hasPending: () => images.length + files.length > 0,
    commit: () => commitPendingAttachments(note, images, files),
    cancel: () => {
      revokePreviews(images);
      block.remove();
    },
    remove: () => block.remove(),
  };
}
