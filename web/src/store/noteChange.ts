// What every local change of a note sets: the time of the change and the next revision.
import { readNotes, type NoteRecord } from "./notes";
import { nowIso } from "./storage";

export interface ChangeStamp {
  updatedAt: string;
  revision: number;
}

/** The old revision read as a number (0 when it is none) plus one, and the time now. */
export function changeStamp(note: Pick<NoteRecord, "revision">, updatedAt: string = nowIso()): ChangeStamp {
  const revision = Number(note.revision);
  return { updatedAt, revision: (Number.isFinite(revision) ? revision : 0) + 1 };
}

/** The stored note of an id, read afresh. */
export function storedNote(id: string): NoteRecord | undefined {
  return readNotes().find((note) => note.id === id);
}
