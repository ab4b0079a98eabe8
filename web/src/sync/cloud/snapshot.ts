// The Drive data file's content: one snapshot of notes, trash and categories. Every note and
// category passes through the same normalisation on its way into or out of a snapshot, so
// what arrives from Drive has the shapes and types the page relies on before it is stored.
// Members this program does not know (a newer client's) travel through unchanged.
import { numberedCategory, OCTET_STREAM, UNCLASSIFIED, UNNAMED_FILE } from "../../constants";
import type { CategoryConfig } from "../../store/categories";
import type { AttachmentMeta, ImageRef, NoteRecord } from "../../store/notes";
import { nowIso } from "../../store/storage";
import { normalizeTextStyle } from "../../store/textStyle";

/** The data-file format this program writes; a newer one it leaves alone. */
export const FORMAT_VERSION = 1;

export interface DriveSnapshot {
  formatVersion: typeof FORMAT_VERSION;
  syncVersion: number;
  createdAt: string;
  updatedAt: string;
  categories: CategoryConfig[];
  notes: NoteRecord[];
  trash: NoteRecord[];
  [member: string]: unknown;
}

const DEFAULT_CATEGORY_COLOR = "#fff4a8";

type Fields = Record<string, unknown>;

export const isRecord = (value: unknown): value is Fields =>
  value !== null && typeof value === "object" && !Array.isArray(value);

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

/** A number as the snapshot rules convert it: texts spelled in full, booleans, null; else NaN. */
export function toNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string") return value.trim() === "" ? 0 : Number(value);
  if (typeof value === "boolean") return value ? 1 : 0;
  if (value === null) return 0;
  return Number.NaN;
}

/** A time instant in milliseconds; a missing or unparseable time is 0. */
export function instant(value: unknown): number {
  const time = typeof value === "string" ? Date.parse(value) : Number.NaN;
  return Number.isNaN(time) ? 0 : time;
}

export function validTimestamp(value: unknown, fallback: string): string {
  return typeof value === "string" && !Number.isNaN(Date.parse(value)) ? value : fallback;
}

/** The JSON text of a value with every object's members in name order: equal values, equal texts. */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(",")}]`;
  if (isRecord(value)) {
    const members = Object.keys(value)
      .filter((key) => value[key] !== undefined)
      .sort()
      .map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`);
    return `{${members.join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

/** A 53-bit hash of a text in base 36: the same text, the same hash, on every computer. */
export function textHash(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ code, 2654435761);
    h2 = Math.imul(h2 ^ code, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

/** Members of `source` outside `known`, in their order. */
function unknownMembers(source: Fields, known: ReadonlySet<string>): Fields {
  return Object.fromEntries(Object.entries(source).filter(([key]) => !known.has(key)));
}

const attachmentKind = (value: unknown): "file" | "image" => (value === "file" ? "file" : "image");

function normalizeImageRef(entry: unknown): ImageRef | null {
  if (!isRecord(entry) || !nonEmptyText(entry.localId) || !nonEmptyText(entry.driveFileId)) return null;
  const ref: Fields = {
    localId: entry.localId,
    driveFileId: entry.driveFileId,
    mimeType: typeof entry.mimeType === "string" ? entry.mimeType : OCTET_STREAM,
    name: typeof entry.name === "string" ? entry.name : UNNAMED_FILE,
    kind: attachmentKind(entry.kind),
  };
  const size = toNumber(entry.size);
  if (Number.isFinite(size)) ref.size = Math.max(0, size);
  if (entry.appData) ref.appData = true;
  return ref as unknown as ImageRef;
}

function normalizeAttachmentMeta(value: unknown): Record<string, AttachmentMeta> {
  const meta: Record<string, AttachmentMeta> = {};
  if (!isRecord(value)) return meta;
  for (const [id, entry] of Object.entries(value)) {
    if (id === "" || !isRecord(entry)) continue;
    const size = toNumber(entry.size);
    meta[id] = {
      kind: attachmentKind(entry.kind),
      name: typeof entry.name === "string" ? entry.name : UNNAMED_FILE,
      mimeType: typeof entry.mimeType === "string" ? entry.mimeType : OCTET_STREAM,
      size: Number.isFinite(size) ? Math.max(0, size) : 0,
    };
  }
  return meta;
}

function uniqueTexts(value: unknown): string[] {
  return Array.isArray(value) ? [...new Set(value.filter(nonEmptyText))] : [];
}

/** The note members this program reads and writes; every other member is kept as it came. */
export const NOTE_MEMBERS: ReadonlySet<string> = new Set([
  "id", "content", "category", "tags", "pinned", "archived", "updatedAt", "revision", "sortOrder",
  "imageIds", "imageRefs", "imageLayouts", "attachmentMeta", "textStyle", "createdAt", "deletedAt",
]);

/** The id of an entry that came without one: the same entry gets the same id at every pass. */
const recoveredId = (source: Fields): string => `local-recovered-${textHash(canonicalJson(source))}`;

/** One note in snapshot form; `index` is its position in its list. */
export function normalizeNote(note: unknown, archived: boolean, index: number): NoteRecord {
  const source = isRecord(note) ? note : {};
  const updatedAt = validTimestamp(source.updatedAt, nowIso());
  const revision = toNumber(source.revision);
  const sortOrder = toNumber(source.sortOrder);
  const normalized: Fields = {
    id: nonEmptyText(source.id) ? source.id : recoveredId(source),
    content: typeof source.content === "string" ? source.content : "",
    category: nonEmptyText(source.category) ? source.category : UNCLASSIFIED,
    tags: typeof source.tags === "string" ? source.tags : "",
    pinned: Boolean(source.pinned),
    archived,
    updatedAt,
    revision: Number.isFinite(revision) ? Math.max(0, Math.trunc(revision)) : 0,
    sortOrder: Number.isFinite(sortOrder) ? sortOrder : index,
    imageIds: uniqueTexts(source.imageIds),
    imageRefs: Array.isArray(source.imageRefs) ? source.imageRefs.map(normalizeImageRef).filter((ref) => ref !== null) : [],
    imageLayouts: isRecord(source.imageLayouts) ? source.imageLayouts : {},
    attachmentMeta: normalizeAttachmentMeta(source.attachmentMeta),
    textStyle: normalizeTextStyle(source.textStyle),
  };
  if (source.createdAt) normalized.createdAt = validTimestamp(source.createdAt, updatedAt);
  if (archived && source.deletedAt) normalized.deletedAt = validTimestamp(source.deletedAt, updatedAt);
  return { ...normalized, ...unknownMembers(source, NOTE_MEMBERS) } as NoteRecord;
}

/** An entry without an id of its own that holds nothing a user wrote: no note at all. */
const isJunk = (entry: Fields): boolean =>
  !nonEmptyText(entry.id) && !(typeof entry.content === "string" && entry.content.trim() !== "") && uniqueTexts(entry.imageIds).length === 0;

/**
 * A list in snapshot form, ids unique within it (a, a-duplicate-2, a-duplicate-3 …).
 * Entries that are not objects, or hold neither an id nor any text or attachment, carry no
 * note and are left out.
 */
export function normalizeNotes(list: unknown, archived: boolean): NoteRecord[] {
  if (!Array.isArray(list)) return [];
  const taken = new Set<string>();
  const notes: NoteRecord[] = [];
  list.forEach((entry, index) => {
    if (!isRecord(entry) || isJunk(entry)) return;
    const note = normalizeNote(entry, archived, index);
    let id = note.id;
    for (let counter = 2; taken.has(id); counter += 1) id = `${note.id}-duplicate-${counter}`;
    taken.add(id);
    notes.push(id === note.id ? note : { ...note, id });
  });
  return notes;
}

const CATEGORY_MEMBERS: ReadonlySet<string> = new Set(["slot", "name", "color"]);

/** At most nine categories, each with a numeric slot, a name and a colour (and any member of
 *  another client's, as it came). */
export function normalizeCategories(list: unknown): CategoryConfig[] {
  if (!Array.isArray(list)) return [];
  return list.slice(0, 9).map((entry, position) => {
    const source = isRecord(entry) ? entry : {};
    return {
      slot: toNumber(source.slot || source.id || position + 1),
      name: nonEmptyText(source.name) ? source.name : numberedCategory(position + 1),
      color: nonEmptyText(source.color) ? source.color : DEFAULT_CATEGORY_COLOR,
      ...unknownMembers(source, CATEGORY_MEMBERS),
    };
  });
}

export const SNAPSHOT_MEMBERS: ReadonlySet<string> = new Set([
  "formatVersion", "syncVersion", "createdAt", "updatedAt", "categories", "notes", "trash",
]);

/** The members of a data file this program does not know, as they came. */
export const unknownSnapshotMembers = (snapshot: Fields): Fields => unknownMembers(snapshot, SNAPSHOT_MEMBERS);

/** Whether a data file was written in a format newer than this program's. */
export const newerFormat = (snapshot: Fields): boolean => toNumber(snapshot.formatVersion) > FORMAT_VERSION;

/** A snapshot of the given notes (trash included) and categories. */
export function buildSnapshot(
  createdAt: unknown,
  notes: readonly unknown[],
  categories: unknown,
  syncVersion = 0,
): DriveSnapshot {
  const now = nowIso();
  const archived = (note: unknown): boolean => isRecord(note) && Boolean(note.archived);
  return {
    formatVersion: FORMAT_VERSION,
    syncVersion,
    createdAt: validTimestamp(createdAt, now),
    updatedAt: now,
    categories: normalizeCategories(categories),
    notes: normalizeNotes(
      notes.filter((note) => !archived(note)),
      false,
    ),
    trash: normalizeNotes(notes.filter(archived), true),
  };
}

/** A snapshot's `syncVersion` read back: a whole number, 0 for anything else or below zero. */
export function syncVersionOf(value: unknown): number {
  const version = toNumber(value);
  return Number.isFinite(version) && version > 0 ? Math.trunc(version) : 0;
}
