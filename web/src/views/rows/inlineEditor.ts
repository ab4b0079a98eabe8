// Editing a note in place, in a list row or a board card: its text becomes a text box with
// the attachment tools and the format toolbar; Ctrl+Enter saves, Escape cancels.
import { errorText } from "../../errors";
import { inBackground } from "../../background";
import { createAttachmentTools } from "../../composer/attachmentTools";
import { closeFormatToolbar, openFormatToolbar } from "../../composer/formatToolbar";
import { guardSave } from "../../composer/saveGuard";
import { changeStamp, saveChange, storedNote, withNote } from "../../store/noteChange";
import { showNotice } from "../../notice";
import { readNotes, type NoteRecord } from "../../store/notes";
import { currentNoteId } from "../../store/renames";
import { newOperation } from "../../store/queue";
import { normalizeTextStyle } from "../../store/textStyle";
import { texts } from "../../texts";

export const CANCEL_EDIT_EVENT = "plumquill-cancel-edit";

export interface InlineEditOptions {
  /** Shows only the edited note while the edit lasts ("editing-note"). */
  holder: HTMLElement;
  onCancel(): void;
  /** The edit is stored and queued; the view draws again and tells the other windows. */
  onSaved(): Promise<void>;
}

export const isEditingRow = (row: Element): boolean => row.classList.contains("editing");

export function editNoteInline(row: HTMLElement, note: NoteRecord, options: InlineEditOptions): void {
  if (isEditingRow(row)) return;
  const text = row.querySelector<HTMLElement>(":scope > p");
  if (!text) return;
  row.classList.add("expanded", "editing");
  options.holder.classList.add("editing-note");
  const editor = document.createElement("textarea");
  editor.className = "inline-note-editor";
  editor.value = String(note.content ?? "");
  text.replaceWith(editor);
  // The attachments committed by this edit are recorded on a copy until it is saved.
  const edited: NoteRecord = { ...note };
  const tools = createAttachmentTools(editor, edited);
  let style = normalizeTextStyle(note.textStyle);
  openFormatToolbar(editor, style, (next) => {
    style = next;
  });
  editor.focus();
  editor.setSelectionRange(editor.value.length, editor.value.length);

  const leave = (): void => {
    row.classList.remove("editing");
    options.holder.classList.remove("editing-note");
    closeFormatToolbar();
  };
  const cancel = (): void => {
    tools.cancel();
    editor.replaceWith(text);
    leave();
    options.onCancel();
  };
  const save = guardSave(async () => {
    const content = editor.value.trim();
    if (!content && !tools.hasPending()) return;
    try {
      await tools.commit();
    } catch (error) {
      showNotice("viewerStatus", texts.attachmentSaveFailed(errorText(error)));
      return;
    }
    // The note may have taken the service's id while the editor was open.
    const id = currentNoteId(note.id);
    const base = storedNote(id) ?? { ...edited, id };
    const fields = {
      content,
      textStyle: { ...style },
      ...changeStamp(base),
      imageIds: edited.imageIds ?? [],
      attachmentMeta: edited.attachmentMeta ?? {},
    };
    try {
      await saveChange(withNote(readNotes(), { ...base, ...fields }), [newOperation("update", id, ["content", "textStyle", "attachments"])]);
    } catch (error) {
      // Not stored, or stored and queued without its backup: the editor stays open for another try.
      showNotice("viewerStatus", texts.noteSaveFailed(errorText(error)));
      return;
    }
    tools.remove();
    leave();
    await options.onSaved();
  });

  editor.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      cancel();
    } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      event.stopPropagation();
      inBackground(save);
    }
  });
  editor.addEventListener(CANCEL_EDIT_EVENT, cancel);
  // Clicks inside the editor are the editor's, not the row's.
  editor.addEventListener("click", (event) => event.stopPropagation());
  editor.addEventListener("dblclick", (event) => event.stopPropagation());
}
