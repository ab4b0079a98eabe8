// The strip that shows a composer's pending pictures and files, each removable.
import { texts } from "../texts";
import type { PendingFile, PendingImage } from "./pending";

export interface StripOptions {
  altText: string;
  /** Picture remove buttons also carry an accessible label. */
  labelImageRemove: boolean;
  /** Remove clicks stop before the card or row behind the strip. */
  stopClicks: boolean;
  onRemove(item: PendingImage | PendingFile): void;
}

function removeButton(title: string, label: boolean, options: StripOptions, item: PendingImage | PendingFile): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = "×";
  button.title = title;
  if (label) button.setAttribute("aria-label", title);
  button.addEventListener("click", (event) => {
    if (options.stopClicks) event.stopPropagation();
    options.onRemove(item);
  });
  return button;
}

/** Draws the pending pictures, then the pending files, into a strip. */
export function drawStrip(strip: HTMLElement, images: readonly PendingImage[], files: readonly PendingFile[], options: StripOptions): void {
  strip.replaceChildren();
  strip.classList.toggle("show", images.length + files.length > 0);
  for (const image of images) {
    const item = document.createElement("div");
    item.className = "quick-image-item";
    const picture = document.createElement("img");
    picture.src = image.previewUrl;
    picture.alt = options.altText;
    item.append(picture, removeButton(texts.pendingPictureRemove(), options.labelImageRemove, options, image));
    strip.append(item);
  }
  for (const file of files) {
    const item = document.createElement("div");
    item.className = "quick-file-item";
    const name = document.createElement("span");
    name.textContent = texts.attachmentLabel(file.name);
    name.title = file.name;
    item.append(name, removeButton(texts.pendingFileRemove(), false, options, file));
    strip.append(item);
  }
}

function dropItem<T>(list: T[], item: unknown): void {
  const index = list.indexOf(item as T);
  if (index >= 0) list.splice(index, 1);
}

/** Takes a removed item out of its pending list and releases a picture's preview. */
export function dropPending(images: PendingImage[], files: PendingFile[], item: PendingImage | PendingFile): void {
  if ("previewUrl" in item) URL.revokeObjectURL(item.previewUrl);
  dropItem(images, item);
  dropItem(files, item);
}

export function renderPendingAttachments(
  strip: HTMLElement,
  images: PendingImage[],
  files: PendingFile[],
  redraw: () => void,
): void {
  drawStrip(strip, images, files, {
    altText: texts.pendingPictureAlt(),
    labelImageRemove: false,
    stopClicks: true,
    onRemove: (item) => {
      dropPending(images, files, item);
      redraw();
    },
  });
}

