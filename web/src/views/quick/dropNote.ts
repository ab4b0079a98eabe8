// A post-it window turns dropped files, or pictures pasted outside a text field, into a note.
import { context } from "../../context";
import { byId } from "../../dom";
import { showNotice } from "../../notice";
import { currentComposerStyle } from "../../composer/formatToolbar";
import { noteSaver } from "../../composer/newNote";
import {
  attachmentRefusal,
  isPicture,
  jpegName,
  MAX_PENDING_FILES,
  MAX_PENDING_IMAGES,
  pendingFile,
  pendingImage,
  revokePreviews,
} from "../../composer/pending";
import { readNotes, visibleNotes } from "../../store/notes";
import { texts } from "../../texts";
import { listCategory } from "../view";
import type { PageView } from "../pageView";

/** The files that can be attached; why the others cannot is shown, also in post-it windows. */
function within<T>(files: readonly Blob[], make: (file: Blob) => T): T[] {
  const kept: T[] = [];
  for (const file of files) {
    const refusal = attachmentRefusal(file);
    if (refusal) showNotice("viewerStatus", refusal);
    else kept.push(make(file));
  }
  return kept;
}

const saveNote = noteSaver((message) => showNotice("viewerStatus", message));

export async function createNoteFromDrop(list: readonly Blob[], view: PageView): Promise<void> {
  if (!context.isCategoryWindow) return;
  const status = byId("viewerStatus");
  const pictures = list.filter(isPicture).slice(0, MAX_PENDING_IMAGES);
  const others = list.filter((file) => !isPicture(file)).slice(0, MAX_PENDING_FILES);
  const images = within(pictures, pendingImage);
  const files = within(others, pendingFile);
  if (images.length + files.length === 0) return;
  status.textContent = texts.savingDropNote();
  const draft = { category: context.windowCategory, text: "", images, files, pictureName: jpegName, textStyle: currentComposerStyle() };
  try {
    await saveNote(draft, () => {
      view.renderNoteList(visibleNotes(readNotes(), listCategory()));
      status.textContent = texts.dropNoteAdded();
    });
  } finally {
    revokePreviews(images);
  }
}
