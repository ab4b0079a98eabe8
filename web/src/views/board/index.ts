// The board: every category's notes side by side, each panel with its own composer, cards
// dragged between and within the panels.
import { inBackground } from "../../background";
import { context } from "../../context";
import { byId } from "../../dom";
import { LOCALE_CHANGED_EVENT } from "../../i18n/locale";
import { readNotes, visibleNotes, type NoteRecord } from "../../store/notes";
import { refreshList } from "../list/refresh";
import { refreshAtStart, wireListWindow } from "../list/listWindow";
import { enterListMode, showAllMemosTitle } from "../listMode";
import { moveBoardNote } from "../moves";
import { expandedNoteIds, keepExpanded } from "../rows/expanded";
import { keptRows, placeRows, type KeptRows } from "../rows/keptRows";
import { countStatus, listStatus } from "../rows/listStatus";
import { releasePictureUrls } from "../rows/pictureUrls";
import { baseView, listCategory } from "../view";
import type { PageView } from "../pageView";
import { heldComposer, isPanelBusy } from "./composer";
import { renderBoardNote } from "./card";
import { boardSections, renderBoardPanel, type PanelActions } from "./panels";

const boardPanels = (): HTMLElement[] => [...byId("boardArea").querySelectorAll<HTMLElement>(".board-panel")];

/** A panel composes or holds something, or a card is edited: the board is not drawn again. */
export function isBoardBusy(): boolean {
  return boardPanels().some(isPanelBusy) || byId("boardArea").querySelector(".viewer-note.editing") !== null;
}

function renderBoard(notes: NoteRecord[], actions: PanelActions, cards: KeptRows): void {
  if (isBoardBusy()) return;
  context.shownNotes = notes.map((note) => ({ ...note }));
  keepExpanded(notes.map((note) => note.id));
  const [unclassified, ...categories] = boardSections(context.categoryList);
  const grid = byId("boardCategoryGrid");
  // A category's panel stays while the category does; each name takes one panel.
  const built = new Map<string, HTMLElement>();
  for (const panel of grid.querySelectorAll<HTMLElement>(":scope > .board-panel")) built.set(panel.dataset.category ?? "", panel);
  const lists = [renderBoardPanel(byId("boardUnclassified"), unclassified, context.shownNotes, actions)];
  const panels = categories.map((section) => {
    const panel = built.get(section.name) ?? document.createElement("section");
    built.delete(section.name);
    lists.push(renderBoardPanel(panel, section, context.shownNotes, actions));
    return panel;
  });
  placeRows(grid, panels);
  cards.render(lists);
  releasePictureUrls();
}

export function setUpBoard(): PageView {
  const shown = (): NoteRecord[] => visibleNotes(readNotes(), listCategory());
  const renderNoteList = (notes: NoteRecord[]): void => renderBoard(notes, actions, cards);
  const actions: PanelActions = {
    renderVisible: () => renderBoard(shown(), actions, cards),
    renderLocalList: () => {
      if (isBoardBusy()) return;
      const notes = shown();
      renderBoard(notes, actions, cards);
      listStatus(countStatus(notes.length));
    },
    editsCard: (noteId) => cards.forget(noteId),
    move: (noteId, category, referenceId, after) => inBackground(() => moveBoardNote(noteId, category, referenceId, after, renderNoteList)),
  };
  const cards = keptRows({
    build: (shown) => renderBoardNote(shown, actions),
    marks: ["expanded"],
    mark: (card, note) => card.classList.toggle("expanded", expandedNoteIds.has(note.id)),
    // Cards draw no date and no pin.
    inPlace: ["updatedAt", "sortOrder", "revision", "pinned"],
    // A card is often taller than a panel's screen: each panel places its cards one at a
    // time, by their heights as laid out, up to a screen and a half.
    batch: 1,
  });
  window.addEventListener(LOCALE_CHANGED_EVENT, () => cards.clear());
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
  wireListWindow(view, { closables: [heldComposer] });
  refreshAtStart(view);
  return view;
}
