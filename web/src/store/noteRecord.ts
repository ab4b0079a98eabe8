// A note record as the page uses it, and as the store keeps it in local storage. The store
// holds Korean text, so every character of it costs two bytes of the 5 MiB, field names and
// all: a field at its default (no tags, not pinned, not in the trash, no attachments, the
// default text style) is left out of the stored text and filled in again when the store is
// read, and a quick note of 300 characters costs about 0.9 KB rather than 1.2 KB. Stores
// written before, with every field, read as they are. Only the store is kept so: backups,
// the Drive data file and every request carry whole notes.
import { UNCLASSIFIED } from "../constants";
import { isDefaultTextStyle, normalizeTextStyle, type TextStyle } from "./textStyle";

export interface ImageRef {
  localId: string;
  driveFileId: string;
  mimeType: string;
  name: string;
  kind: string;
  size: number;
  appData?: boolean;
}

export interface AttachmentMeta {
  kind: "image" | "file";
  name: string;
  mimeType: string;
  size: number;
}

export interface NoteRecord {
  id: string;
  content: string;
  category: string;
  tags: string;
  pinned: boolean;
  archived: boolean;
  createdAt?: string;
  updatedAt: string;
  deletedAt?: string;
  revision: number;
  sortOrder: number;
  imageIds: string[];
  imageRefs: ImageRef[];
  imageLayouts: Record<string, { width: number; height: number }>;
  attachmentMeta: Record<string, AttachmentMeta>;
  textStyle: TextStyle;
  [field: string]: unknown;
}

export const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object";
const isText = (value: unknown): boolean => typeof value === "string";
const isNumber = (value: unknown): boolean => typeof value === "number" && Number.isFinite(value);
const isFlag = (value: unknown): boolean => typeof value === "boolean";

/** Fields that a note from anywhere (another window, a backup, an older version) may hold
 *  with the wrong type: such a field takes its default, so that it neither breaks a view nor
 *  hides the note (an `archived` of "true" would keep a note out of every list and the
 *  trash alike). A missing field stays missing, but for those the store leaves out at their
 *  default. */
const FIELD_DEFAULTS: readonly [field: string, fits: (value: unknown) => boolean, fallback: unknown, leftOut: boolean][] = [
  ["content", isText, "", false],
  ["category", isText, UNCLASSIFIED, false],
  ["tags", isText, "", true],
  ["pinned", isFlag, false, true],
  ["archived", isFlag, false, true],
  ["updatedAt", isText, "", false],
  ["revision", isNumber, 0, false],
  ["sortOrder", isNumber, 0, false],
];
const OPTIONAL_TIMES = ["createdAt", "deletedAt"];

/** A stored note (of any form this store has had) as the page uses it: every field of the
 *  right type, those the store left out at their defaults. */
export function fromStoredForm(raw: unknown): NoteRecord {
  const note = { ...(isObject(raw) ? raw : {}) } as NoteRecord;
  for (const [field, fits, fallback, leftOut] of FIELD_DEFAULTS) {
    if (field in note ? !fits(note[field]) : leftOut) note[field] = fallback;
  }
  for (const field of OPTIONAL_TIMES) if (field in note && !isText(note[field])) delete note[field];
  note.imageIds = Array.isArray(note.imageIds) ? note.imageIds.filter((id) => typeof id === "string" && id !== "") : [];
  note.imageRefs = Array.isArray(note.imageRefs) ? note.imageRefs.filter(isObject) : [];
  note.imageLayouts = isObject(note.imageLayouts) ? note.imageLayouts : {};
  note.attachmentMeta = isObject(note.attachmentMeta) ? note.attachmentMeta : {};
  note.textStyle = normalizeTextStyle(note.textStyle);
  return note;
}

const isEmptyList = (value: unknown): boolean => Array.isArray(value) && value.length === 0;
const isEmptyRecord = (value: unknown): boolean => isObject(value) && !Array.isArray(value) && Object.keys(value).length === 0;

/** The fields the store leaves out, each with when it is at the default it reads back as. */
const AT_DEFAULT: Readonly<Record<string, (value: unknown) => boolean>> = {
  tags: (value) => value === "",
  pinned: (value) => value === false,
  archived: (value) => value === false,
  imageIds: isEmptyList,
  imageRefs: isEmptyList,
  imageLayouts: isEmptyRecord,
  attachmentMeta: isEmptyRecord,
  textStyle: (value) => isObject(value) && isDefaultTextStyle(value as unknown as TextStyle),
};

function storedForm(note: Record<string, unknown>): Record<string, unknown> {
  const stored: Record<string, unknown> = {};
  for (const field in note) {
    const value = note[field];
    if (!Object.hasOwn(AT_DEFAULT, field) || !AT_DEFAULT[field](value)) stored[field] = value;
  }
  return stored;
}

/** The store's text for the notes; entries that are no objects are no notes. */
export function notesText(notes: readonly unknown[]): string {
  return JSON.stringify(notes.filter(isObject).map(storedForm));
}
