// The board's panels: unclassified on the left, one per category in the grid, each with its
// header, composer and cards.
import { UNCLASSIFIED } from "../../constants";
import { translate } from "../../i18n/locale";
import type { CategoryConfig } from "../../store/categories";
import { compareNoteOrder, type NoteRecord } from "../../store/notes";
import type { RowList } from "../rows/keptRows";
import type { CardActions } from "./card";
import { boardComposer, toggleBoardComposer } from "./composer";
import { wireCardDrop } from "./drag";
import { texts } from "../../texts";

export interface BoardSection {
  name: string;
  color: string;
  unclassified: boolean;
}

export function boardSections(categories: readonly CategoryConfig[]): BoardSection[] {
  return [
    { name: UNCLASSIFIED, color: "#fff4a8", unclassified: true },
    ...categories.map((entry) => ({ name: String(entry.name), color: String(entry.color), unclassified: false })),
  ];
}

export interface PanelActions extends CardActions {
  /** A card dropped on the panel's notes. */
  move(noteId: string, category: string, referenceId: string, after: boolean): void;
}

const DARK_INK = "#2b2414";
const LIGHT_INK = "#fffdf4";

/** The relative luminance of a hex colour, or null for anything else. */
function luminance(colour: string): number | null {
  const hex = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(colour.trim())?.[1];
  if (!hex) return null;
  const wide = hex.length <= 4 ? [...hex].map((digit) => digit + digit).join("") : hex;
  const [r, g, b] = [0, 2, 4].map((at) => {
    const channel = parseInt(wide.slice(at, at + 2), 16) / 255;
    return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The ink of the two with the higher contrast on a panel's paper; a paper that is not hex
 *  counts as light, as the default papers are. */
export function inkOn(paper: string): string {
  const light = luminance(paper);
  if (light === null) return DARK_INK;
  const onDark = (light + 0.05) / (luminance(DARK_INK)! + 0.05);
  const onLight = (luminance(LIGHT_INK)! + 0.05) / (light + 0.05);
  return onDark >= onLight ? DARK_INK : LIGHT_INK;
}

function header(panel: HTMLElement, name: string, actions: PanelActions): HTMLElement {
  const head = document.createElement("header");
  const title = document.createElement("strong");
  title.textContent = `<${name}>`;
  const add = document.createElement("button");
  add.type = "button";
  add.textContent = "+";
  add.title = texts.panelAddTitle(name);
  add.addEventListener("click", () => toggleBoardComposer(panel, actions));
  head.append(title, add);
  return head;
}

/** The panel's notes holder when it was built for `section` before; its header and composer
 *  then stay (the board draws only while no composer holds anything). */
function builtNotes(panel: HTMLElement, section: BoardSection): HTMLElement | null {
  if (panel.dataset.category !== section.name) return null;
  return panel.querySelector<HTMLElement>(":scope > .board-notes");
}

function emptyPanel(): HTMLElement {
  const empty = document.createElement("div");
  empty.className = "viewer-empty";
  empty.textContent = translate("desktop.noMemo");
  return empty;
}

/** Makes the panel the section's, with its header and composer (a panel built for the
 *  section before keeps them: the board draws only while no composer holds anything);
 *  answers its cards' holder with the section's notes in list order, for the cards' drawing. */
export function renderBoardPanel(panel: HTMLElement, section: BoardSection, notes: readonly NoteRecord[], actions: PanelActions): RowList {
  panel.className = "board-panel";
  panel.classList.toggle("board-unclassified", section.name === UNCLASSIFIED);
  panel.style.setProperty("--board-paper", section.color);
  panel.style.setProperty("--board-ink", inkOn(section.color));
  let cards = builtNotes(panel, section);
  if (!cards) {
    panel.dataset.category = section.name;
    const composer = boardComposer(panel, section.name, actions);
    cards = document.createElement("div");
    cards.className = "board-notes";
    wireCardDrop(cards, panel, (noteId, referenceId, after) => actions.move(noteId, section.name, referenceId, after));
    panel.replaceChildren(header(panel, section.name, actions), composer.textarea, composer.strip, composer.attachRow, cards);
  }
  const own = notes.filter((note) => !note.archived && note.category === section.name).sort(compareNoteOrder);
  return { holder: cards, notes: own, empty: emptyPanel };
}
