// A note's pictures below its text, each in a frame the user resizes by its bottom-right
// corner; the size given is remembered in the note.
import { errorText } from "../../errors";
import { patchNote, readNotes, type NoteRecord } from "../../store/notes";
import { fetchAttachment } from "../../sync/attachments";
import { texts } from "../../texts";
import { openLightbox } from "../lightbox";
import { attachmentFileName, notePictures } from "./attachmentLists";
import { pictureUrl } from "./pictureUrls";

/** The least size a saved frame size is drawn at. */
const MIN_FRAME = { width: 90, height: 70 };
/** A frame sized to its picture: min(320, max(140, the row's width)) wide, 90 to 260 high. */
const PICTURE_FRAME = { minWidth: 140, maxWidth: 320, minHeight: 90, maxHeight: 260 };
const SIZE_SAVE_DELAY = 250;

type Layout = { width: number; height: number };

function savedLayout(note: NoteRecord, id: string): Layout | null {
  const layout = note.imageLayouts?.[id];
  if (!layout || typeof layout !== "object") return null;
  const width = Number(layout.width);
  const height = Number(layout.height);
  return Number.isFinite(width) && Number.isFinite(height) ? { width, height } : null;
}

function setFrameSize(frame: HTMLElement, layout: Layout): void {
  frame.style.width = `${layout.width}px`;
  frame.style.height = `${layout.height}px`;
}

/** Without a saved size the frame takes the picture's proportions within the row's width. */
function sizeToPicture(frame: HTMLElement, picture: HTMLImageElement, container: HTMLElement): void {
  const width = Math.min(PICTURE_FRAME.maxWidth, Math.max(PICTURE_FRAME.minWidth, container.clientWidth || 260));
  const ratio = picture.naturalWidth && picture.naturalHeight ? picture.naturalHeight / picture.naturalWidth : 0.7;
  const height = Math.min(PICTURE_FRAME.maxHeight, Math.max(PICTURE_FRAME.minHeight, Math.round(width * ratio)));
  setFrameSize(frame, { width, height });
}

/** Stores the frame's size in the note 250 ms after it last changed, when it differs from
 *  the stored one; the size travels with the note's next synchronised change. */
function rememberFrameSize(frame: HTMLElement, noteId: string, id: string): void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const observer = new ResizeObserver(([entry]) => {
    if (!frame.isConnected) {
      observer.disconnect();
      clearTimeout(timer);
      return;
    }
    const box = entry.borderBoxSize?.[0];
    const width = Math.round(box ? box.inlineSize : frame.offsetWidth);
    const height = Math.round(box ? box.blockSize : frame.offsetHeight);
    if (width < 1 || height < 1) return;
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (!frame.isConnected) return;
      const stored = readNotes().find((note) => note.id === noteId);
      if (!stored) return;
      const saved = savedLayout(stored, id);
      if (saved && saved.width === width && saved.height === height) return;
      patchNote(noteId, { imageLayouts: { ...stored.imageLayouts, [id]: { width, height } } });
    }, SIZE_SAVE_DELAY);
  });
  observer.observe(frame);
}

function markFailed(frame: HTMLElement, reason: string): void {
  frame.classList.remove("loading");
  frame.classList.add("failed");
  frame.title = reason;
  const status = document.createElement("span");
  status.className = "note-image-status";
  status.textContent = texts.pictureFailed();
  frame.replaceChildren(status);
}

async function drawPicture(container: HTMLElement, note: NoteRecord, id: string): Promise<void> {
  const frame = document.createElement("div");
  frame.className = "note-image-frame loading";
  frame.title = texts.pictureLoadingTitle();
  const saved = savedLayout(note, id);
  if (saved) setFrameSize(frame, { width: Math.max(MIN_FRAME.width, saved.width), height: Math.max(MIN_FRAME.height, saved.height) });
  const status = document.createElement("span");
  status.className = "note-image-status";
  status.textContent = texts.pictureLoading();
  frame.append(status);
  container.append(frame);
  try {
    const blob = await fetchAttachment(note, id);
    if (!blob) throw texts.pictureMissing();
    if (!container.isConnected) return;
    const picture = document.createElement("img");
    const url = pictureUrl(blob, picture);
    frame.classList.remove("loading", "failed");
    frame.title = texts.pictureResizeHint();
    picture.alt = texts.noteImageAlt();
    picture.loading = "lazy";
    picture.draggable = false;
    picture.addEventListener("click", (event) => {
      event.stopPropagation();
      openLightbox(url, attachmentFileName(note, id));
    });
    if (!saved) picture.addEventListener("load", () => sizeToPicture(frame, picture, container), { once: true });
    picture.addEventListener("error", () => markFailed(frame, texts.pictureFailed()), { once: true });
    picture.src = url;
    frame.replaceChildren(picture);
    rememberFrameSize(frame, note.id, id);
  } catch (error) {
    markFailed(frame, errorText(error));
  }
}

/** Draws the pictures one after another, each fetched before the next frame is made. */
export async function renderNoteImages(container: HTMLElement, note: NoteRecord): Promise<void> {
  for (const id of notePictures(note)) await drawPicture(container, note, id);
}
