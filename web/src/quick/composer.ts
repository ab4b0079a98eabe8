// The quick area's save: Ctrl+Enter stores the note, queues it, tells every window and
// hides the window 80 ms later.
import { errorText } from "../shell";
import { byId } from "../dom";
import { hideWindow } from "../modes";
import { broadcastLocalNotes } from "../store/notes";
import { currentQuickStyle } from "./quickStyle";
import { attachmentContent, buildNewNote, storeNewNote } from "./newNote";
import { quickAttachments } from "./composerAttachments";
import { describePending, jpegName, storePending } from "./pending";
import { guardSave } from "./saveGuard";

export const HIDE_AFTER_SAVE = 80;

function status(text: string): void {
  byId("statusText").textContent = text;
}

/** Stores the note; false (with the reason in the status line) when nothing was saved. */
async function storeQuickNote(text: string): Promise<boolean> {
  const images = [...quickAttachments.images];
  const files = [...quickAttachments.files];
  try {
    await storePending(images, files);
  } catch (error) {
    status(`첨부 저장 실패: ${errorText(error)}`);
    return false;
  }
  const note = buildNewNote({
    category: byId<HTMLSelectElement>("categoryInput").value,
    content: text || attachmentContent(files[0]?.name),
    ...describePending(images, files, jpegName),
    textStyle: currentQuickStyle(),
  });
  try {
    storeNewNote(note);
  } catch (error) {
    status(`메모 저장 실패: ${errorText(error)}`);
    return false;
  }
  // The note is stored and queued; a window that misses the news reads the store later.
  await broadcastLocalNotes().catch(() => undefined);
  return true;
}

async function save(): Promise<void> {
  const input = byId<HTMLTextAreaElement>("noteInput");
  const text = input.value.trim();
  if (!text && !quickAttachments.hasPending()) {
    status("메모 내용이나 첨부 파일을 입력하세요.");
    input.focus();
    return;
  }
  const button = byId<HTMLButtonElement>("saveButton");
  button.disabled = true;
  status("첨부 파일을 저장하는 중…");
  let saved = false;
  try {
    saved = await storeQuickNote(text);
  } finally {
    button.disabled = false;
  }
  if (!saved) return;
  status("저장됨 · Google 동기화 대기");
  input.value = "";
  quickAttachments.clear();
  setTimeout(hideWindow, HIDE_AFTER_SAVE);
}

/** Ctrl+Enter or the save button; a request while a save runs is ignored. */
export const saveQuickMemo = guardSave(save);
