// Merging the Drive snapshot with the note store. Notes are taken or replaced whole, by id:
// the local copy wins while it has a queued operation, a higher revision, or the same
// revision and a time at least as late; purged ids leave both sides.
import { isCategoryList, type CategoryConfig } from "../../store/categories";
import type { NoteRecord } from "../../store/notes";
import { nowIso } from "../../store/storage";
import {
  buildSnapshot,
  instant,
  isRecord,
  normalizeCategories,
  normalizeNotes,
  syncVersionOf,
  type DriveSnapshot,
} from "./snapshot";

/** What the merge reads of this computer. */
export interface LocalSide {
  notes: readonly unknown[];
  queuedIds: ReadonlySet<string>;
  purgedIds: ReadonlySet<string>;
  categoriesDirty: boolean;
  categories: readonly CategoryConfig[];
}

/** The notes and trash of a snapshot (or of the store), normalised, notes first. */
function splitNotes(notes: unknown, trash: unknown): NoteRecord[] {
  return [...normalizeNotes(notes, false), ...normalizeNotes(trash, true)];
}

const archived = (note: unknown): boolean => isRecord(note) && Boolean(note.archived);

function localWins(local: NoteRecord, remote: NoteRecord | undefined, queued: boolean): boolean {
  if (!remote || queued) return true;
  if (local.revision !== remote.revision) return local.revision > remote.revision;
  return instant(local.updatedAt) >= instant(remote.updatedAt);
}

/**
 * The categories a snapshot brings: its own list when it has entries that may be adopted,
 * else `fallback`.
 */
export function snapshotCategories(list: unknown, fallback: readonly CategoryConfig[]): CategoryConfig[] {
  const remote = normalizeCategories(list);
  return remote.length > 0 && isCategoryList(remote) ? remote : normalizeCategories(fallback);
}

export function mergeSnapshot(remote: unknown, local: LocalSide): DriveSnapshot {
  const source = isRecord(remote) ? remote : {};
  const localNotes = splitNotes(
    local.notes.filter((note) => !archived(note)),
    local.notes.filter(archived),
  );
  const remoteNotes = splitNotes(source.notes, source.trash).filter((note) => !local.purgedIds.has(note.id));

  // By id, in remote order; a later copy of an id (the trash copy) takes the earlier one's place.
  const table = new Map<string, NoteRecord>();
  for (const note of remoteNotes) table.set(note.id, note);
  for (const note of localNotes) {
    if (local.purgedIds.has(note.id)) continue;
    if (localWins(note, table.get(note.id), local.queuedIds.has(note.id))) table.set(note.id, note);
  }

  const categories = local.categoriesDirty
    ? normalizeCategories(local.categories)
    : snapshotCategories(source.categories, local.categories);
  return buildSnapshot(source.createdAt || nowIso(), [...table.values()], categories, syncVersionOf(source.syncVersion) + 1);
}

/** The snapshot that replaces the store as it is on Drive: no merge, no new version. */
export function remoteAsSnapshot(remote: Record<string, unknown>, ownCategories: readonly CategoryConfig[]): DriveSnapshot {
  const categories = "categories" in remote ? snapshotCategories(remote.categories, ownCategories) : ownCategories;
  return buildSnapshot(remote.createdAt, splitNotes(remote.notes, remote.trash), categories, syncVersionOf(remote.syncVersion));
}
