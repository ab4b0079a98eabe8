// A post-it window turns dropped files, or pictures pasted outside a text field, into a note.
import { errorText } from "../shell";
import { context } from "../context";
import { ATTACHMENT_LIMIT } from "../constants";
import { byId } from "../dom";
import { operations } from "../registry";
import { broadcastLocalNotes, visibleNotes } from "../store/notes";
import { currentComposerStyle } from "./formatToolbar";
import { attachmentContent, buildNewNote, storeNewNote } from "./newNote";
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
} from "./pending";

function within<T>(files: readonly Blob[], make: (file: Blob) => T, tooLarge: string, status: HTMLElement): T[] {
  const kept: T[] = [];
  for (const file of files) {
    if (file.size > ATTACHMENT_LIMIT) status.textContent = tooLarge;
    else kept.push(make(file));
  }
  return kept;
}

export async function createNoteFromDrop(list: readonly Blob[]): Promise<void> {
  if (!context.isCategoryWindow) return;
  const status = byId("viewerStatus");
  const pictures = list.filter(isPicture).slice(0, MAX_PENDING_IMAGES);
  const others = list.filter((file) => !isPicture(file)).slice(0, MAX_PENDING_FILES);
  const images = within(pictures, pendingImage, "첨부 파일 하나는 10MB 이하만 저장할 수 있습니다.", status);
  const files = within(others, pendingFile, "파일 하나는 10MB 이하만 저장할 수 있습니다.", status);
  if (images.length + files.length === 0) return;
  status.textContent = "첨부 메모를 저장하는 중…";
  try {
    await storePending(images, files);
  } catch (error) {
    status.textContent = `첨부 저장 실패: ${errorText(error)}`;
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
    storeNewNote(note);
  } catch (error) {
    status.textContent = `메모 저장 실패: ${errorText(error)}`;
    return;
  }
  operations.renderNoteList(visibleNotes());
  status.textContent = "첨부 메모 추가됨 · 동기화 대기";
  await broadcastLocalNotes().catch(() => undefined);
}
