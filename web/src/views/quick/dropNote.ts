// A post-it window turns dropped files, or pictures pasted outside a text field, into a note.
import { errorText } from "../../shell";
import { context } from "../../context";
import { ATTACHMENT_LIMIT } from "../../constants";
import { byId } from "../../dom";
import { currentComposerStyle } from "../../composer/formatToolbar";
import { attachmentContent, buildNewNote, storeNewNote } from "../../composer/newNote";
import {
  describePending,
  isPicture,
  jpegName,
  MAX_PENDING_FILES,
  MAX_PENDING_IMAGES,
  pendingFile,
  pendingImage,
  revokePreviews,
  storePending,
} from "../../composer/pending";
import { broadcastLocalNotes, readNotes, visibleNotes } from "../../store/notes";
import { texts } from "../../texts";
import { listCategory, type PageView } from "../view";

function within<T>(files: readonly Blob[], make: (file: Blob) => T, tooLarge: string, status: HTMLElement): T[] {
  const kept: T[] = [];
  for (const file of files) {
    if (file.size > ATTACHMENT_LIMIT) status.textContent = tooLarge;
    else kept.push(make(file));
  }
  return kept;
}

export async function createNoteFromDrop(list: readonly Blob[], view: PageView): Promise<void> {
  if (!context.isCategoryWindow) return;
  const status = byId("viewerStatus");
  const pictures = list.filter(isPicture).slice(0, MAX_PENDING_IMAGES);
  const others = list.filter((file) => !isPicture(file)).slice(0, MAX_PENDING_FILES);
  const images = within(pictures, pendingImage, texts.attachmentTooLarge(), status);
  const files = within(others, pendingFile, texts.fileTooLarge(), status);
  if (images.length + files.length === 0) return;
  status.textContent = texts.savingDropNote();
  try {
    await storePending(images, files);
  } catch (error) {
    status.textContent = texts.attachmentSaveFailed(errorText(error));
    return;
  } finally {
    revokePreviews(images);
  }
  const note = buildNewNote({
    category: context.windowCategory,
    content: attachmentContent(files[0]?.name),
    ...describePending(images, files, jpegName),
    textStyle: currentComposerStyle(),
  });
  try {
    await storeNewNote(note);
  } catch (error) {
    status.textContent = texts.noteSaveFailed(errorText(error));
    return;
  }
  view.renderNoteList(visibleNotes(readNotes(), listCategory()));
  status.textContent = texts.dropNoteAdded();
  await broadcastLocalNotes().catch(() => undefined);
}
