// Rows of notes kept across renderings of a list or the board: a rendering uses a row again
// for the very same note, so a list of thousands of rows takes a new note without building
// or laying out the others again.
import type { NoteRecord } from "../../store/notes";
import { sameJson } from "../../store/sameJson";

interface DrawnRow {
  row: HTMLElement;
  /** A copy of the note the row was built from (the shown notes may change in place). */
  note: NoteRecord;
  /** The row's class text when last drawn; apart from the marks, the classes it was built with. */
  drawnClasses: string;
}

export interface KeptRows {
  /** One rendering: `draw` asks for the row of each note it shows, and the rows it did not
   *  ask for are forgotten. The `held` row (under a press) is used again as it is, so the
   *  press ends on the row it began on; answers whether its note had changed meanwhile (the
   *  next rendering builds it anew). */
  render(draw: (rowFor: (note: NoteRecord) => HTMLElement) => void, held?: Element | null): boolean;
  /** The note's next row is built anew (its row was edited in place). */
  forget(id: string): void;
  /** Every next row is built anew (dates and texts follow a new language). */
  clear(): void;
}

/**
 * `build` makes a note's row; `mark` sets the classes named in `marks` that every rendering
 * sets again (expanded, selected). A row is used again only as it was built apart from those
 * marks (no drag left on it, never edited in place); a row with pictures is built anew (its
 * pictures are fetched again), unless the pointer holds it.
 */
export function keptRows(build: (note: NoteRecord) => HTMLElement, marks: readonly string[], mark: (row: HTMLElement, note: NoteRecord) => void): KeptRows {
  const withoutMarks = (classes: string): string => classes.split(/\s+/).filter((name) => name && !marks.includes(name)).join(" ");
  let drawn = new Map<string, DrawnRow>();
  let heldOutdated = false;

  const asBuilt = (kept: DrawnRow): boolean =>
    kept.row.className === kept.drawnClasses || withoutMarks(kept.row.className) === withoutMarks(kept.drawnClasses);

  function rowFor(note: NoteRecord, previous: Map<string, DrawnRow>, held: Element | null): DrawnRow {
    const kept = previous.get(note.id);
    previous.delete(note.id); // a note shown twice gets a row of its own the second time
    const pictures = Array.isArray(note.imageIds) && note.imageIds.length > 0;
    if (kept !== undefined && kept.row === held) {
      if (!sameJson(kept.note, note)) heldOutdated = true;
      mark(kept.row, note);
      return kept;
    }
    if (!kept || pictures || !sameJson(kept.note, note) || !asBuilt(kept)) {
      const row = build(note);
      return { row, note: { ...note }, drawnClasses: row.className };
    }
    mark(kept.row, note);
    kept.drawnClasses = kept.row.className;
    return kept;
  }

  return {
    render(draw, held = null) {
      const previous = drawn;
      drawn = new Map();
      heldOutdated = false;
      draw((note) => {
        const shown = rowFor(note, previous, held);
        drawn.set(note.id, shown);
        return shown.row;
      });
      return heldOutdated;
    },
    forget: (id) => drawn.delete(id),
    clear: () => drawn.clear(),
  };
}

/** Puts `rows` into `holder` in their order, moving and removing only what changed, so the
 *  rows kept in place are not laid out anew. */
export function placeRows(holder: Element, rows: readonly Element[]): void {
  const wanted = new Set<Element>(rows);
  for (const child of [...holder.children]) if (!wanted.has(child)) child.remove();
  let cursor = holder.firstElementChild;
  for (const row of rows) {
    if (row === cursor) cursor = cursor.nextElementSibling;
    else holder.insertBefore(row, cursor);
  }
}
