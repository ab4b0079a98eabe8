// The rows of the viewer and of the post-it windows, drawn from a list of notes: a click
// expands a row, a double-click edits it in place, its button sends it to the trash.
import { inBackground } from "../../background";
import { context } from "../../context";
import { byId } from "../../dom";
import { formatDate, LOCALE_CHANGED_EVENT, translate } from "../../i18n/locale";
import { broadcastLocalNotes, readNotes, visibleNotes, type NoteRecord } from "../../store/notes";
import { texts } from "../../texts";
import { expandedNoteIds, keepExpanded } from "../rows/expanded";
import { keptRows, type ShownNote } from "../rows/keptRows";
import { editNoteInline, isEditingRow } from "../rows/inlineEditor";
import { countStatus, listStatus } from "../rows/listStatus";
import { deleteButton, noteAttachments, noteText, onSingleClick } from "../rows/noteParts";
import { releasePictureUrls } from "../rows/pictureUrls";
import { afterRelease, aimedAt, heldElement, watchPointerHold } from "../rows/pointerHold";
import { trashNote } from "../rows/trashNote";
import { listCategory } from "../view";
import { listRows, selectedNoteId, selectNoteByKeyboard } from "./selection";

/** Parts of a row a click or double-click leaves alone. */
const NOT_THE_ROW = "button, .note-image-frame";
const NOT_THE_TEXT = "button, .note-images, .note-image-frame";

export interface NoteListOptions {
  /** Post-it windows: adds the handle and the drags to a row. */
  decorate?(row: HTMLElement, shown: ShownNote): void;
  /** Something other than a row edit holds renderings off (the category composer). */
  isBusy?(): boolean;
}

export interface NoteList {
  renderNoteList(notes: NoteRecord[]): void;
  /** The window's notes from the store, with the count line. */
  renderLocalList(): void;
  isEditing(): boolean;
}

const notesList = (): HTMLElement => byId("notesList");

const editingRowShown = (): boolean =>
  document.querySelector("#notesList .viewer-note.editing, #boardArea .viewer-note.editing") !== null;

function emptyList(): HTMLElement {
  const empty = document.createElement("div");
  empty.className = "viewer-empty";
  empty.textContent = translate("desktop.noMemos");
  return empty;
}

function metaLine(note: NoteRecord): string {
  // A time that does not read as one (from another device) is left out, not drawn as an error.
  const time = Date.parse(String(note.updatedAt ?? ""));
  const date = Number.isNaN(time) ? "" : formatDate(time, { dateStyle: "short", timeStyle: "short" });
  return [note.category, note.tags, date].filter((part) => typeof part === "string" && part !== "").join(" · ");
}

export function noteList(options: NoteListOptions = {}): NoteList {
  const postIt = context.windowCategory !== "";
  watchPointerHold();
  const isEditing = (): boolean => (options.isBusy?.() ?? false) || editingRowShown();

  const renderVisible = (): void => renderNoteList(visibleNotes(readNotes(), listCategory()));

  const rows = keptRows({
    build: (shown) => buildRow(shown),
    marks: ["expanded", "keyboard-selected", "pinned"],
    mark: (row, note) => {
      row.classList.toggle("expanded", expandedNoteIds.has(note.id));
      row.classList.toggle("keyboard-selected", note.id === selectedNoteId());
      row.classList.toggle("pinned", note.pinned === true);
    },
    inPlace: ["updatedAt", "sortOrder", "revision", "pinned"],
    refresh: (row, note) => {
      const meta = row.querySelector(":scope > .viewer-note-meta");
      const line = metaLine(note);
      if (meta && meta.textContent !== line) meta.textContent = line;
    },
  });
  // Dates and texts follow the language: a new language draws every row anew.
  window.addEventListener(LOCALE_CHANGED_EVENT, () => rows.clear());

  async function deleteListNote(row: HTMLElement, shown: ShownNote): Promise<void> {
    const { note } = shown;
    const position = listRows().indexOf(row);
    const wasSelected = selectedNoteId() === note.id;
    if (!trashNote(note)) return;
    // The deleted note leaves the shown list too, so a reorder or a move before the next
    // rendering cannot write it back.
    context.shownNotes = context.shownNotes.filter((shown) => shown.id !== note.id);
    row.remove();
    const left = listRows();
    if (wasSelected) selectNoteByKeyboard(left[position] ?? left.at(-1) ?? null);
    listStatus(texts.deletedAwaitingSync(left.length));
    await broadcastLocalNotes();
  }

  function editRow(row: HTMLElement, note: NoteRecord): void {
    rows.forget(note.id);
    editNoteInline(row, note, {
      holder: notesList(),
      onCancel: () => {
        selectNoteByKeyboard(row);
        renderLocalList();
      },
      onSaved: async () => {
        renderVisible();
        listStatus(texts.editedAwaitingSync());
        await broadcastLocalNotes();
      },
    });
  }

  function buildRow(shown: ShownNote): HTMLElement {
    const { note } = shown;
    const row = document.createElement("article");
    row.className = "viewer-note";
    row.classList.toggle("pinned", note.pinned === true);
    row.classList.toggle("expanded", expandedNoteIds.has(note.id));
    row.classList.toggle("keyboard-selected", note.id === selectedNoteId());
    row.dataset.noteId = note.id;
    row.title = texts.rowTitle(postIt);
    if (postIt) row.classList.add("drag-source");
    const meta = document.createElement("div");
    meta.className = "viewer-note-meta";
    meta.textContent = metaLine(note);
    const remove = deleteButton(texts.rowDelete());
    remove.addEventListener("click", (event) => {
      event.stopPropagation();
      // A double click, or a click on a row that slid under the pointer, deletes nothing more;
      // a note being edited keeps its editor.
      if (!aimedAt(event, remove) || isEditingRow(row)) return;
      inBackground(() => deleteListNote(row, shown));
    });
    row.append(noteText(note), ...noteAttachments(note), meta, remove);
    const cancelClick = onSingleClick(row, NOT_THE_ROW, () => {
      // A rendering since the click may have drawn the note's row anew.
      const id = shown.note.id;
      const current = row.isConnected ? row : listRows().find((other) => other.dataset.noteId === id);
      if (!current || isEditingRow(current)) return;
      if (current.classList.toggle("expanded")) expandedNoteIds.add(id);
      else expandedNoteIds.delete(id);
      selectNoteByKeyboard(current);
    });
    row.addEventListener("dblclick", (event) => {
      if ((event.target as Element | null)?.closest(NOT_THE_TEXT) || isEditingRow(row)) return;
      cancelClick();
      expandedNoteIds.add(shown.note.id);
      editRow(row, shown.note);
    });
    options.decorate?.(row, shown);
    return row;
  }

  function renderNoteList(notes: NoteRecord[]): void {
    if (isEditing()) return;
    context.shownNotes = notes.map((note) => ({ ...note }));
    notesList().classList.remove("editing-note");
    keepExpanded(notes.map((note) => note.id));
    const list = { holder: notesList(), notes: context.shownNotes, empty: emptyList };
    const heldOutdated = rows.render([list], heldElement("#notesList > .viewer-note"));
    releasePictureUrls();
    // The row under the press was kept as it was: it is drawn anew once the press is over.
    if (heldOutdated) afterRelease(renderLocalList);
  }

  function renderLocalList(): void {
    if (!context.isListWindow || isEditing()) return;
    const shown = visibleNotes(readNotes(), listCategory());
    renderNoteList(shown);
    listStatus(countStatus(shown.length));
  }

  return { renderNoteList, renderLocalList, isEditing };
}
