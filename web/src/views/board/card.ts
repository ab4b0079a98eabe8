// One card of the board: a click expands it, a double-click edits it in place, its handle
// drags it, its button sends it to the trash.
import { inBackground } from "../../background";
import { context } from "../../context";
import { broadcastLocalNotes, type NoteRecord } from "../../store/notes";
import { expandedNoteIds } from "../rows/expanded";
import { editNoteInline, isEditingRow } from "../rows/inlineEditor";
import type { ShownNote } from "../rows/keptRows";
import { deleteButton, noteAttachments, noteText, onSingleClick } from "../rows/noteParts";
import { trashNote } from "../rows/trashNote";
import { wireCardDrag } from "./drag";
import { texts } from "../../texts";

/** Parts of a card a click or double-click leaves alone. */
const NOT_THE_CARD = "button, .note-reorder-handle, .note-image-frame";

/** Spaces a card must keep as they are: a tab, a carriage return, two spaces in a row, or a
 *  space that starts or ends the text or a line. */
const KEPT_SPACES = /[\t\r]| {2}|^ | $| \n|\n /;

/** The note's text; one whose spaces are all single, between words, is drawn with collapsed
 *  spaces (single-spaced), which wraps it into the same lines and lays long Korean text out
 *  in less than half the time. */
function cardText(note: NoteRecord): HTMLParagraphElement {
  const text = noteText(note);
  text.classList.toggle("single-spaced", !KEPT_SPACES.test(text.textContent ?? ""));
  return text;
}

export interface CardActions {
  /** Draws the board from the store (after a save or a delete). */
  renderVisible(): void;
  /** Draws the board again when nothing holds it (after a cancelled edit). */
  renderLocalList(): void;
  /** The note's card is edited in place: the next drawing builds it anew. */
  editsCard(noteId: string): void;
}

export function renderBoardNote(shown: ShownNote, actions: CardActions): HTMLElement {
  const { note } = shown;
  const card = document.createElement("article");
  card.className = "viewer-note board-note";
  card.classList.toggle("expanded", expandedNoteIds.has(note.id));
  card.dataset.noteId = note.id;
  card.dataset.category = String(note.category ?? "");
  const handle = document.createElement("span");
  handle.className = "note-reorder-handle board-drag-handle";
  handle.title = texts.cardHandleTitle();
  wireCardDrag(handle, card, note.id);
  const remove = deleteButton(texts.cardDelete());
  remove.addEventListener("click", (event) => {
    event.stopPropagation();
    if (!trashNote(shown.note)) return;
    // Gone at once, even while a busy composer holds the rest of the board as it is.
    context.shownNotes = context.shownNotes.filter((other) => other.id !== note.id);
    card.remove();
    actions.renderVisible();
    inBackground(broadcastLocalNotes);
  });
  card.append(handle, cardText(note), ...noteAttachments(note), remove);

  const cancelClick = onSingleClick(card, NOT_THE_CARD, () => {
    if (isEditingRow(card)) return;
    if (card.classList.toggle("expanded")) expandedNoteIds.add(note.id);
    else expandedNoteIds.delete(note.id);
  });
  card.addEventListener("dblclick", (event) => {
    if ((event.target as Element | null)?.closest(NOT_THE_CARD) || isEditingRow(card)) return;
    cancelClick();
    const panel = card.closest<HTMLElement>(".board-panel");
    if (!panel) return;
    actions.editsCard(note.id);
    editNoteInline(card, shown.note, {
      holder: panel,
      onCancel: actions.renderLocalList,
      onSaved: async () => {
        actions.renderVisible();
        await broadcastLocalNotes();
      },
    });
  });
  return card;
}
