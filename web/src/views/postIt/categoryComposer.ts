// The composer of a post-it window: "+" or N opens it, Ctrl+Enter saves a note into the
// window's category, Escape or "+" closes it.
import { inBackground } from "../../background";
import { context } from "../../context";
import { byId } from "../../dom";
import { showNotice } from "../../notice";
import { composerAttachments } from "../../composer/composerAttachments";
import { pastedImages, wireFileDrop } from "../../composer/fileDrop";
import { closeFormatToolbar, currentComposerStyle, openComposerFormatToolbar } from "../../composer/formatToolbar";
import { noteSaver } from "../../composer/newNote";
import { jpegName } from "../../composer/pending";
import { guardSave } from "../../composer/saveGuard";
import { readNotes, visibleNotes } from "../../store/notes";
import { texts } from "../../texts";
import { listStatus } from "../rows/listStatus";
import { listCategory } from "../view";
import type { NoteList } from "../list/noteList";

const composer = (): HTMLTextAreaElement => byId<HTMLTextAreaElement>("categoryComposer");

export const isComposerOpen = (): boolean => composer().classList.contains("show");

/** The composer holds off renderings while it is open or holds anything. */
export function isComposerBusy(): boolean {
  return (
    byId("viewerArea").classList.contains("composing") ||
    isComposerOpen() ||
    composer().value.trim() !== "" ||
    byId("categoryImagePreview").children.length > 0
  );
}

export function openComposer(): void {
  if (!context.windowCategory) return;
  composer().classList.add("show");
  byId("viewerArea").classList.add("composing");
  openComposerFormatToolbar();
  composer().focus();
}

export function closeComposer(list: NoteList): void {
  composer().value = "";
  composerAttachments.clear();
  composer().classList.remove("show");
  byId("viewerArea").classList.remove("composing");
  closeFormatToolbar();
  list.renderLocalList();
}

const saveNote = noteSaver((message) => showNotice("viewerStatus", message));

async function saveComposerNote(list: NoteList): Promise<void> {
  const input = composer();
  const text = input.value.trim();
  if (!context.windowCategory || (!text && !composerAttachments.hasPending())) return;
  const draft = {
    category: context.windowCategory,
    text,
    images: [...composerAttachments.images],
    files: [...composerAttachments.files],
    pictureName: jpegName,
    textStyle: currentComposerStyle(),
  };
  await saveNote(draft, () => {
    input.value = "";
    composerAttachments.clear();
    input.classList.remove("show");
    byId("viewerArea").classList.remove("composing");
    closeFormatToolbar();
    const shown = visibleNotes(readNotes(), listCategory());
    list.renderNoteList(shown);
    listStatus(texts.composerSaved(shown.length));
  });
}

export function wireCategoryComposer(list: NoteList): void {
  const input = composer();
  const fileInput = byId<HTMLInputElement>("categoryFileInput");
  const save = guardSave(() => saveComposerNote(list));
  byId("categoryAddButton").addEventListener("click", () => (isComposerOpen() ? closeComposer(list) : openComposer()));
  byId("categoryFileButton").addEventListener("click", () => {
    if (!isComposerOpen()) openComposer();
    fileInput.click();
  });
  fileInput.addEventListener("change", () => {
    const chosen = [...(fileInput.files ?? [])];
    fileInput.value = "";
    composerAttachments.addAll(chosen);
  });
  input.addEventListener("paste", (event) => {
    const images = pastedImages(event.clipboardData);
    if (images.length === 0) return;
    event.preventDefault();
    event.stopPropagation();
    composerAttachments.addImages(images);
  });
  input.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    event.stopPropagation();
    inBackground(save);
  });
  for (const zone of [input, byId("categoryImagePreview")]) {
    wireFileDrop(zone, { contain: true, onFiles: (files) => composerAttachments.addAll(files) });
  }
}
