// Rows of notes kept across renderings of a list or the board, and placed a screen at a time.
// A rendering uses a row again for the very same note (or one that differs only in what the
// row draws in place), so a change of one note builds that note's row alone; and a list of
// thousands places what shows (and half a screen more) at once and the rest as the user
// scrolls to it, so a window neither waits for nor holds rows nobody has seen.
import type { NoteRecord } from "../../store/notes";
import { sameJson } from "../../store/sameJson";

/** The note a row shows: a kept row is given the newer note of each rendering, so what its
 *  handlers read is what the list shows now. */
export interface ShownNote {
  note: NoteRecord;
}

interface DrawnRow {
  row: HTMLElement;
  shown: ShownNote;
  /** The row's class text when last drawn; apart from the marks, the classes it was built with. */
  drawnClasses: string;
}

export interface RowDrawing {
  /** Builds a note's row; its handlers read the note from `shown`. */
  build(shown: ShownNote): HTMLElement;
  /** The classes every rendering sets again (`mark`): expanded, selected. */
  marks: readonly string[];
  mark(row: HTMLElement, note: NoteRecord): void;
  /** The note fields a kept row draws in place (`refresh`); a change of any other field
   *  builds the row anew. */
  inPlace: readonly string[];
  refresh?(row: HTMLElement, note: NoteRecord): void;
  /** Rows placed before the list measures again whether they reach far enough (BATCH unless
   *  given): fewer for rows tall enough that a batch would reach well past it. */
  batch?: number;
}

/** One holder of rows and the notes it shows in order; `empty` is what an empty list shows. */
export interface RowList {
  holder: HTMLElement;
  notes: readonly NoteRecord[];
  empty?: () => HTMLElement;
}

export interface KeptRows {
  /** One rendering of the lists: in each, as many rows as it showed before and at least what
   *  shows, the rest as it scrolls or grows; rows not asked for are forgotten. The `held` row
   *  (under a press) is used again as it is, so the press ends on the row it began on;
   *  answers whether its note had changed meanwhile (the next rendering builds it anew). */
  render(lists: readonly RowList[], held?: Element | null): boolean;
  /** The note's next row is built anew (its row was edited in place). */
  forget(id: string): void;
  /** Every next row is built anew (dates and texts follow a new language). */
  clear(): void;
}

/** Rows a list places at a time, until they reach past what shows by half a screen. */
const BATCH = 8;

function withoutFields(note: NoteRecord, fields: readonly string[]): Record<string, unknown> {
  const rest: Record<string, unknown> = { ...note };
  for (const field of fields) delete rest[field];
  return rest;
}

/** Puts each row of `rows` at `cursor`'s place in `holder`, moving only what is out of
 *  place; answers the new cursor. */
function placeAt(holder: Element, rows: readonly Element[], cursor: Element | null): Element | null {
  for (const row of rows) {
    if (row === cursor) cursor = cursor.nextElementSibling;
    else holder.insertBefore(row, cursor);
  }
  return cursor;
}

/** Removes `cursor` and everything after it. */
function removeFrom(cursor: Element | null): void {
  while (cursor) {
    const next = cursor.nextElementSibling;
    cursor.remove();
    cursor = next;
  }
}

/** Puts `rows` into `holder` in their order, moving and removing only what changed, so the
 *  rows kept in place are not laid out anew. */
export function placeRows(holder: Element, rows: readonly Element[]): void {
  removeFrom(placeAt(holder, rows, holder.firstElementChild));
}

/** The shares of the last row in the watched band that tell of it. */
const TENTHS = Array.from({ length: 11 }, (_, tenth) => tenth / 10);

/** Rows a holder that is not laid out (hidden) places: a screen of one-line rows. */
const UNSIZED = 40;

/** Whether the rows placed, the last of them `last`, reach half a screen past the bottom of
 *  what shows. A holder that does not scroll itself is never filled (it shows every row). */
function filled(holder: HTMLElement, last: Element | null, count: number): boolean {
  if (holder.clientHeight === 0) return count >= UNSIZED;
  if (!last) return false;
  return last.getBoundingClientRect().bottom - holder.getBoundingClientRect().top > holder.clientHeight * 1.5;
}

/** How far a list is placed. */
interface Placed {
  notes: readonly NoteRecord[];
  next: number;
}

export function keptRows(drawing: RowDrawing): KeptRows {
  const withoutMarks = (classes: string): string =>
    classes.split(/\s+/).filter((name) => name && !drawing.marks.includes(name)).join(" ");
  const drawsSame = (a: NoteRecord, b: NoteRecord): boolean => sameJson(withoutFields(a, drawing.inPlace), withoutFields(b, drawing.inPlace));
  let drawn = new Map<string, DrawnRow>();
  // The rows of the rendering before, while a rendering asks for its rows.
  let previous = new Map<string, DrawnRow>();
  const placed = new WeakMap<HTMLElement, Placed>();

  const asBuilt = (kept: DrawnRow): boolean =>
    kept.row.className === kept.drawnClasses || withoutMarks(kept.row.className) === withoutMarks(kept.drawnClasses);

  function rowFor(note: NoteRecord, held: Element | null, outdated: { held: boolean }): HTMLElement {
    const kept = previous.get(note.id);
    previous.delete(note.id); // a note shown twice gets a row of its own the second time
    const pictures = Array.isArray(note.imageIds) && note.imageIds.length > 0;
    let shown: DrawnRow;
    if (kept !== undefined && kept.row === held) {
      if (!sameJson(kept.shown.note, note)) outdated.held = true;
      drawing.mark(kept.row, note);
      shown = kept;
    } else if (!kept || pictures || !drawsSame(kept.shown.note, note) || !asBuilt(kept)) {
      const fresh: ShownNote = { note: { ...note } };
      const row = drawing.build(fresh);
      shown = { row, shown: fresh, drawnClasses: row.className };
    } else {
      kept.shown.note = { ...note };
      drawing.refresh?.(kept.row, note);
      drawing.mark(kept.row, note);
      kept.drawnClasses = kept.row.className;
      shown = kept;
    }
    drawn.set(note.id, shown);
    return shown.row;
  }

  /** Places the holder's next rows at `cursor`, in batches, until they fill it (and at least
 *  `atLeast` are placed) or every row is; answers the cursor after the last one. */
  function placeMore(holder: HTMLElement, atLeast: number, held: Element | null, outdated: { held: boolean }, cursor: Element | null): Element | null {
    const list = placed.get(holder);
    if (!list) return cursor;
    const last = (): Element | null => (cursor ? cursor.previousElementSibling : holder.lastElementChild);
    while (list.next < list.notes.length && (list.next < atLeast || !filled(holder, last(), list.next))) {
      const batch: HTMLElement[] = [];
      const until = Math.min(list.notes.length, list.next + (drawing.batch ?? BATCH));
      while (list.next < until) batch.push(rowFor(list.notes[list.next++], held, outdated));
      cursor = placeAt(holder, batch, cursor);
    }
    return cursor;
  }

  // The last row placed coming within half a screen of sight (a scroll towards the end, a
  // holder grown or shown) brings the next rows. A last row that reaches past that band
  // already is heard of again at each tenth of it a scroll brings in, until its end is in
  // and the next rows come: watched anew only once rows were placed, it would be heard of
  // at every frame.
  const watchers = new WeakMap<HTMLElement, IntersectionObserver>();
  function watchLast(holder: HTMLElement): void {
    let watcher = watchers.get(holder);
    if (!watcher) {
      watcher = new IntersectionObserver((entries) => {
        if (entries.some((entry) => entry.isIntersecting)) fill(holder);
      }, { root: holder, rootMargin: "0px 0px 50% 0px", threshold: TENTHS });
      watchers.set(holder, watcher);
    }
    watcher.disconnect();
    const list = placed.get(holder);
    const last = holder.lastElementChild;
    if (list && last && list.next < list.notes.length) watcher.observe(last);
  }
  function fill(holder: HTMLElement): void {
    const before = placed.get(holder)?.next;
    placeMore(holder, 0, null, { held: false }, null);
    if (placed.get(holder)?.next !== before) watchLast(holder);
  }

  return {
    render(lists, held = null) {
      previous = drawn;
      drawn = new Map();
      const outdated = { held: false };
      for (const list of lists) {
        const { holder, notes } = list;
        // As many rows as the list showed before, so what shows stays where it was.
        const before = placed.get(holder)?.next ?? 0;
        placed.set(holder, { notes, next: 0 });
        if (notes.length === 0) {
          // An empty list that says so already is left as it is: any change lays it out anew.
          const empty = list.empty?.();
          const shown = holder.firstElementChild;
          const saysSo = holder.childElementCount === 1 && shown?.className === empty?.className && shown?.textContent === empty?.textContent;
          if (!saysSo) holder.replaceChildren(...(empty ? [empty] : []));
          continue;
        }
        // Rows of notes the list no longer shows leave before the others are placed.
        const ids = new Set(notes.map((note) => note.id));
        for (const child of [...holder.children]) {
          if (!ids.has((child as HTMLElement).dataset.noteId ?? "")) child.remove();
        }
        removeFrom(placeMore(holder, before, held, outdated, holder.firstElementChild));
        watchLast(holder);
      }
      // Rows not asked for are forgotten: a note placed later gets a row built then.
      previous = new Map();
      return outdated.held;
    },
    forget: (id) => drawn.delete(id),
    clear: () => drawn.clear(),
  };
}
