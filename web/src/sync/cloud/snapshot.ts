// The Drive data file's content: one snapshot of notes, trash and categories. Every note and
// category passes through the same normalisation on its way into or out of a snapshot, so
// what arrives from Drive has the shapes and types the page relies on before it is stored.
import { numberedCategory, OCTET_STREAM, UNCLASSIFIED, UNNAMED_FILE } from "../../constants";
import type { CategoryConfig } from "../../store/categories";
import { randomUuid } from "../../store/ids";
import type { AttachmentMeta, ImageRef, NoteRecord } from "../../store/notes";
import { nowIso } from "../../store/storage";
import { normalizeTextStyle } from "../../store/textStyle";

export interface DriveSnapshot {
  formatVersion: 1;
  syncVersion: number;
  createdAt: string;
  updatedAt: string;
  categories: CategoryConfig[];
  notes: NoteRecord[];
  trash: NoteRecord[];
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

/** One note in snapshot form; `index` is its position in its list. */
export function normalizeNote(note: unknown, archived: boolean, index: number): NoteRecord {
  const source = isRecord(note) ? note : {};
  const updatedAt = validTimestamp(source.updatedAt, nowIso());
  const revision = toNumber(source.revision);
  const sortOrder = toNumber(source.sortOrder);
  const normalized: Fields = {
    id: nonEmptyText(source.id) ? source.id : `local-recovered-${index}-${randomUuid()}`,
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
  return normalized as NoteRecord;
}

/**
 * A list in snapshot form, ids unique within it (a, a-duplicate-2, a-duplicate-3 …).
 * Entries that are not objects carry no note and are left out.
 */
export function normalizeNotes(list: unknown, archived: boolean): NoteRecord[] {
  if (!Array.isArray(list)) return [];
  const taken = new Set<string>();
  const notes: NoteRecord[] = [];
  list.forEach((entry, index) => {
    if (!isRecord(entry)) return;
    const note = normalizeNote(entry, archived, index);
    let id = note.id;
    for (let counter = 2; taken.has(id); counter += 1) id = `${note.id}-duplicate-${counter}`;
    taken.add(id);
    notes.push(id === note.id ? note : { ...note, id });
  });
  return notes;
}

/** At most nine categories, each with a numeric slot, a name and a colour. */
export function normalizeCategories(list: unknown): CategoryConfig[] {
  if (!Array.isArray(list)) return [];
  return list.slice(0, 9).map((entry, position) => {
    const source = isRecord(entry) ? entry : {};
    return {
      slot: toNumber(source.slot || source.id || position + 1),
      name: nonEmptyText(source.name) ? source.name : numberedCategory(position + 1),
      color: nonEmptyText(source.color) ? source.color : DEFAULT_CATEGORY_COLOR,
    };
  });
}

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
    formatVersion: 1,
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
