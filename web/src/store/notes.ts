// The note store: every note, trash included, as one JSON array in local storage shared by
// all windows. Nothing is cached: every read parses the key again, so a window always sees
// what the last writer in any window stored.
import { emitEvent } from "../shell";
import { scheduleLocalBackup } from "./backup";
import { moveStateRevision, REVISION_KEY, STORE_KEY, storeRevision } from "./pageState";
import { sameJson } from "./sameJson";
import { readJson, storageFailure } from "./storage";
import { fromStoredForm, isObject, notesText, type NoteRecord } from "./noteRecord";

export { REVISION_KEY, STORE_KEY, storeRevision };
export { notesText };
export type { AttachmentMeta, ImageRef, NoteRecord } from "./noteRecord";
export const LEGACY_CACHE_KEY = "plumquill-notes-cache:__all__";

export const readNotes = (): NoteRecord[] => notesOfStore(readJson(STORE_KEY));

/** The notes of the store's value as `readJson` read it (a long store's parse and the notes
 *  it fills in can then take a turn each). */
export function notesOfStore(stored: unknown): NoteRecord[] {
  if (stored === undefined) return [];
  if (Array.isArray(stored)) return stored.filter(isObject).map(fromStoredForm);
  // No store yet: take over the notes of the older cache once, as they are.
  const storedCache = readJson(LEGACY_CACHE_KEY);
  const cached = storedCache === null ? [] : storedCache;
  if (!Array.isArray(cached)) return [];
  try {
    localStorage.setItem(STORE_KEY, notesText(cached));
  } catch {
    // a read never fails; the next write stores the notes
  }
  return cached as NoteRecord[];
}

/** One past the stored revision (1 when it is not a number), and past `atLeast`. */
function nextRevision(atLeast: number): string {
  const value = Number(localStorage.getItem(REVISION_KEY));
  return String(Math.max(Number.isFinite(value) ? value : 0, atLeast) + 1);
}

/** Stores the notes text and moves the revision past `atLeast` too, and the state revision;
 *  a failed write leaves all as they were. Schedules no backup (a restore stores what came
 *  from the backup). */
export function storeNotesText(text: string, atLeast = 0): void {
  const previous = localStorage.getItem(STORE_KEY);
  try {
    localStorage.setItem(STORE_KEY, text);
  } catch (error) {
    throw storageFailure(error);
  }
  try {
    localStorage.setItem(REVISION_KEY, nextRevision(atLeast));
  } catch (error) {
    try {
      if (previous === null) localStorage.removeItem(STORE_KEY);
      else localStorage.setItem(STORE_KEY, previous);
    } catch {
      // The new notes stay stored: make the change visible to running synchronisations.
      localStorage.removeItem(REVISION_KEY);
    }
    throw storageFailure(error);
  }
  try {
    moveStateRevision();
  } catch {
    // the notes are stored; the next change moves the state revision
  }
}

/** Writes the whole store (`text` is its text, when made beforehand); throws (a full quota)
 *  before anything moved. */
export function writeNotes(notes: unknown[], text = notesText(notes)): void {
  storeNotesText(text);
  scheduleLocalBackup(notes);
}

/** Stores notes another window sent when they are ahead of the store: `revision` is the
 *  store revision they were sent at. Every window shares the store, so notes sent at its
 *  revision or before it are what it holds or an older state of it, and a window that wrote
 *  them back would undo every change made since (a quick save that lands between a
 *  broadcast and its delivery). Notes of no known revision are never taken. Answers whether
 *  the store holds the notes now. */
export function adoptNotes(notes: NoteRecord[], revision: unknown): boolean {
  if (typeof revision !== "number" || !Number.isFinite(revision) || revision <= storeRevision()) return false;
  if (!sameJson(notes.filter(isObject).map(fromStoredForm), readNotes())) writeNotes(notes);
  return true;
}

export function patchNote(id: string, fields: Partial<NoteRecord>): void {
  const notes = readNotes();
  const index = notes.findIndex((note) => note.id === id);
  if (index < 0) return;
  notes[index] = { ...notes[index], ...fields };
  writeNotes(notes);
}

/** Tells every window the store changed: its notes and the revision they are at (by default
 *  the store as it is now). Notes written earlier go with the revision they were written at,
 *  so that a window never takes them over a later change. */
export async function broadcastLocalNotes(notes: NoteRecord[] = readNotes(), revision: number = storeRevision()): Promise<void> {
  await emitEvent("notes-local-changed", { notes, revision });
}

/** Tells the post-it windows a note is on its way from one category to another, so that both
 *  draw it where it goes before the store's change arrives. */
export async function announceMove(notice: { note: NoteRecord; sourceLabel: string; targetCategory: string; rollback: boolean }): Promise<void> {
  await emitEvent("notes-move-optimistic", notice);
}

function orderText(note: NoteRecord): string {
  return String(note.createdAt ?? note.updatedAt ?? "");
}

export function compareNoteOrder(a: NoteRecord, b: NoteRecord): number {
  const difference = Number(a.sortOrder) - Number(b.sortOrder);
  if (difference) return difference;
  return orderText(a).localeCompare(orderText(b));
}

/** The notes a list shows: not trashed, of the category ("" = every category), in order. */
export function visibleNotes(notes: NoteRecord[], category: string): NoteRecord[] {
  return notes
    .filter((note) => !note.archived && (!category || note.category === category))
    .sort(compareNoteOrder);
}

/** Makes the list the new content of a list showing the category ("" = every category);
 *  other lists' notes and the trash stay. */
export function replaceListedNotes(list: NoteRecord[], category: string): void {
  const ids = new Set(list.map((note) => note.id));
  const others = readNotes().filter((note) => !ids.has(note.id));
  const trashed = others.filter((note) => note.archived);
  const otherLists = category ? others.filter((note) => !note.archived && note.category !== category) : [];
  writeNotes([...list, ...trashed, ...otherLists]);
}
