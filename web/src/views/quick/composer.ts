// The quick area's save: Ctrl+Enter stores the note, queues it, tells every window and
// hides the window 80 ms later.
import { errorText } from "../../errors";
import { byId } from "../../dom";
import { quickAttachments } from "../../composer/composerAttachments";
import { attachmentContent, buildNewNote, storeNewNote } from "../../composer/newNote";
import { describePending, jpegName, storePending } from "../../composer/pending";
import { guardSave } from "../../composer/saveGuard";
import { backUpNow } from "../../store/backup";
import { broadcastLocalNotes, readNotes } from "../../store/notes";
import { texts } from "../../texts";
import { hideWindow } from "../../window/hide";
import { currentQuickStyle } from "./quickStyle";

export const HIDE_AFTER_SAVE = 80;

function status(text: string): void {
  byId("statusText").textContent = text;
}

/** The note of the last save when it was stored but its backup failed: saving the same
 *  text again writes the backup rather than a second note. */
let unbacked: { id: string; text: string } | null = null;

const isStored = (id: string): boolean => readNotes().some((note) => note.id === id);

/** Stores the note; false (with the reason in the status line) when it is not saved for good. */
async function storeQuickNote(text: string): Promise<boolean> {
  if (unbacked?.text === text && isStored(unbacked.id)) {
    try {
      await backUpNow();
    } catch (error) {
      status(texts.noteSaveFailed(errorText(error)));
      return false;
    }
    unbacked = null;
    await broadcastLocalNotes().catch(() => undefined);
    return true;
  }
  const images = [...quickAttachments.images];
  const files = [...quickAttachments.files];
  try {
    await storePending(images, files);
  } catch (error) {
    status(texts.attachmentSaveFailed(errorText(error)));
    return false;
  }
  const note = buildNewNote({
    category: byId<HTMLSelectElement>("categoryInput").value,
    content: text || attachmentContent(files[0]?.name),
    ...describePending(images, files, jpegName),
    textStyle: currentQuickStyle(),
  });
  try {
    await storeNewNote(note);
  } catch (error) {
    unbacked = isStored(note.id) ? { id: note.id, text } : null;
    status(texts.noteSaveFailed(errorText(error)));
    return false;
  }
  unbacked = null;
  // The note is stored and queued; a window that misses the news reads the store later.
  await broadcastLocalNotes().catch(() => undefined);
  return true;
}

async function save(): Promise<void> {
  const input = byId<HTMLTextAreaElement>("noteInput");
  const text = input.value.trim();
  if (!text && !quickAttachments.hasPending()) {
    status(texts.nothingToSave());
    input.focus();
    return;
  }
  const button = byId<HTMLButtonElement>("saveButton");
  button.disabled = true;
  status(texts.savingAttachments());
  let saved = false;
  try {
    saved = await storeQuickNote(text);
  } finally {
    button.disabled = false;
  }
  if (!saved) return;
  status(texts.savedAwaitingSync());
  input.value = "";
  quickAttachments.clear();
  setTimeout(hideWindow, HIDE_AFTER_SAVE);
}

/** Ctrl+Enter or the save button; a request while a save runs is ignored. */
export const saveQuickMemo = guardSave(save);
