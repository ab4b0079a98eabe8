// A note as the script service sends it (in a list, or as the answer to a save, an update or
// a restore) passes the checks every note from outside passes on its way into the store: a
// field of the wrong type takes its default, so a `tags` of null comes in as "" and cannot
// stop the next update of the note from being sent. Fields beyond the note record's are kept
// as they came.
import type { NoteRecord } from "../../store/notes";
import { isRecord, normalizeNote } from "../cloud/snapshot";

/** Fields whose null, like their absence, leaves the local copy's own in force. */
const NULL_IS_NONE = ["imageRefs", "textStyle"];
/** Times the checks leave out when they are not valid. */
const OPTIONAL_TIMES = ["createdAt", "deletedAt"];

function checked(value: Record<string, unknown>): Record<string, unknown> {
  const normalized: Record<string, unknown> = normalizeNote(value, value.archived === true, 0);
  const note = { ...value, ...normalized };
  for (const field of OPTIONAL_TIMES) if (!(field in normalized)) delete note[field];
  for (const field of NULL_IS_NONE) if (value[field] === undefined || value[field] === null) delete note[field];
  return note;
}

/** A whole note from the service (a listed one, a created one), checked, every field of a
 *  note record there but the references and the style when it sent none; null when it
 *  carries no id to be matched by. */
export function checkedServiceNote(value: unknown): NoteRecord | null {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return null;
  return checked(value) as NoteRecord;
}

/** The fields of a note the service answered with (an update, a restore), checked: only
 *  those it sent, so the ones it left out stay as stored. Anything but an object sends none. */
export function checkedServiceFields(value: unknown): Partial<NoteRecord> {
  if (!isRecord(value)) return {};
  const note = checked(value);
  return Object.fromEntries(Object.keys(value).flatMap((field) => (field in note ? [[field, note[field]]] : [])));
}
