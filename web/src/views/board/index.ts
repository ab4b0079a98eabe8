// The board: every category's notes side by side, each panel with its own composer, cards
// dragged between and within the panels.
import { inBackground } from "../../background";
import { context } from "../../context";
import { byId } from "../../dom";
import { readNotes, visibleNotes, type NoteRecord } from "../../store/notes";
import { readQueue } from "../../store/queue";
import { texts } from "../../texts";
import { refreshList } from "../list/refresh";
import { wireListWindow } from "../list/listWindow";
import { enterListMode, showAllMemosTitle } from "../listMode";
import { moveBoardNote } from "../moves";
import { keepExpanded } from "../rows/expanded";
import { listStatus } from "../rows/listStatus";
import { releasePictureUrls } from "../rows/pictureUrls";
import { baseView, listCategory, type PageView } from "../view";
import { isPanelBusy } from "./composer";
import { boardSections, renderBoardPanel, type PanelActions } from "./panels";

const boardPanels = (): HTMLElement[] => [...byId("boardArea").querySelectorAll<HTMLElement>(".board-panel")];

/** A panel composes or holds something, or a card is edited: the board is not drawn again. */
export function isBoardBusy(): boolean {
  return boardPanels().some(isPanelBusy) || byId("boardArea").querySelector(".viewer-note.editing") !== null;
}

function renderBoard(notes: NoteRecord[], actions: PanelActions): void {
  if (isBoardBusy()) return;
  context.shownNotes = notes.map((note) => ({ ...note }));
  keepExpanded(notes.map((note) => note.id));
  releasePictureUrls();
  const [unclassified, ...categories] = boardSections(context.categoryList);
  renderBoardPanel(byId("boardUnclassified"), unclassified, context.shownNotes, actions);
  const grid = byId("boardCategoryGrid");
  grid.replaceChildren();
  for (const section of categories) {
    const panel = document.createElement("section");
    grid.append(panel);
    renderBoardPanel(panel, section, context.shownNotes, actions);
  }
}

export function setUpBoard(): PageView {
  const shown = (): NoteRecord[] => visibleNotes(readNotes(), listCategory());
  const renderNoteList = (notes: NoteRecord[]): void => renderBoard(notes, actions);
  const actions: PanelActions = {
    renderVisible: () => renderBoard(shown(), actions),
    renderLocalList: () => {
      if (isBoardBusy()) return;
      const notes = shown();
      renderBoard(notes, actions);
      listStatus(texts.noteCount(notes.length, readQueue().length));
    },
    move: (noteId, category, referenceId, after) => inBackground(() => moveBoardNote(noteId, category, referenceId, after, renderNoteList)),
  };
  const view: PageView = {
    ...baseView(),
    refreshList: (askForSync) => refreshList(renderNoteList, askForSync),
    renderNoteList,
    isEditing: isBoardBusy,
  };
  enterListMode();
  document.body.classList.add("board-mode");
  byId("viewerArea").hidden = true;
  showAllMemosTitle();
  byId<HTMLSelectElement>("viewerCategory").value = "";
  // The cards' own editors and composers take their Escape first; the rest is the window's.
  wireListWindow(view, { closables: [] });
  inBackground(() => view.refreshList(false));
  return view;
}
