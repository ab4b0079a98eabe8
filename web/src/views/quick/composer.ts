// The quick area's save: Ctrl+Enter stores the note, queues it, tells every window and
// hides the window 80 ms later.
import { byId } from "../../dom";
import { quickAttachments } from "../../composer/composerAttachments";
import { noteSaver } from "../../composer/newNote";
import { jpegName } from "../../composer/pending";
import { guardSave } from "../../composer/saveGuard";
import { texts } from "../../texts";
import { hideWindow } from "../../window/hide";
import { currentQuickStyle } from "./quickStyle";

export const HIDE_AFTER_SAVE = 80;

/** The quick line, which quick mode shows only while it says why a save failed or warns. */
function status(text: string, notice = false): void {
  const line = byId("statusText");
  line.textContent = text;
  line.classList.toggle("notice", notice);
}

const saveNote = noteSaver((message) => status(message, true));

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
    saved = await saveNote({
      category: byId<HTMLSelectElement>("categoryInput").value,
      text,
      images: [...quickAttachments.images],
      files: [...quickAttachments.files],
      pictureName: jpegName,
      textStyle: currentQuickStyle(),
    });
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
