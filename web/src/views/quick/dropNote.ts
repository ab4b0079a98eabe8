// A post-it window turns dropped files, or pictures pasted outside a text field, into a note.
import { errorText } from "../../errors";
import { context } from "../../context";
import { byId } from "../../dom";
import { showNotice } from "../../notice";
import { currentComposerStyle } from "../../composer/formatToolbar";
import { attachmentContent, buildNewNote, storeNewNote } from "../../composer/newNote";
import {
  attachmentRefusal,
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

export async function createNoteFromDrop(list: readonly Blob[], view: PageView): Promise<void> {
  if (!context.isCategoryWindow) return;
  const status = byId("viewerStatus");
  const pictures = list.filter(isPicture).slice(0, MAX_PENDING_IMAGES);
  const others = list.filter((file) => !isPicture(file)).slice(0, MAX_PENDING_FILES);
  const images = within(pictures, pendingImage);
  const files = within(others, pendingFile);
  if (images.length + files.length === 0) return;
  status.textContent = texts.savingDropNote();
  try {
    await storePending(images, files);
  } catch (error) {
    showNotice("viewerStatus", texts.attachmentSaveFailed(errorText(error)));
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
    showNotice("viewerStatus", texts.noteSaveFailed(errorText(error)));
    return;
  }
  view.renderNoteList(visibleNotes(readNotes(), listCategory()));
  status.textContent = texts.dropNoteAdded();
  await broadcastLocalNotes().catch(() => undefined);
}
