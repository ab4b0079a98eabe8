// Merging the Drive snapshot with the note store, three ways: each side is compared with the
// base, what this computer last took from Drive. A field only one side changed since takes
// that side's value, so a reorder or a move never carries back an old text; a text both sides
// changed keeps the later edit in the note and the other as a note of its own beside it. A
// note Drive no longer holds, that this computer took from Drive and left as it was, was
// removed elsewhere and goes here too; a note Drive never had is new. Purged ids leave both
// sides. Categories merge slot by slot against the same base.
import { isCategoryList, type CategoryConfig } from "../../store/categories";
import type { NoteRecord } from "../../store/notes";
import { nowIso } from "../../store/storage";
import {
  buildSnapshot,
  canonicalJson,
  instant,
  isRecord,
  normalizeCategories,
  normalizeNote,
  normalizeNotes,
  NOTE_MEMBERS,
  syncVersionOf,
  textHash,
  unknownSnapshotMembers,
  type DriveSnapshot,
} from "./snapshot";

/**
 * What this computer last took from Drive, for one account: each note as a fingerprint of its
 * fields, the trash copies kept here of notes Drive removed (which never go back on their
 * own), and the category list.
 */
export interface MergeBase {
  account: string;
  notes: Record<string, string>;
  kept: Record<string, string>;
  categories: CategoryConfig[] | null;
}

/** What the merge reads of this computer. */
export interface LocalSide {
  notes: readonly unknown[];
  queuedIds: ReadonlySet<string>;
  purgedIds: ReadonlySet<string>;
  categoriesDirty: boolean;
  categories: readonly CategoryConfig[];
  /** The base of the account being merged with; null when this computer has none for it. */
  base: MergeBase | null;
}

export interface MergeResult {
  /** What Drive holds after the merge. */
  snapshot: DriveSnapshot;
  /** Whether that differs from what Drive holds now (else nothing is written). */
  changesDrive: boolean;
  /** The store after the merge, trash included: Drive's notes and the trash copies kept here. */
  notes: NoteRecord[];
  /** The base once Drive holds `snapshot` (its `account` is the caller's to set). */
  base: Omit<MergeBase, "account">;
}

// The fields a merge takes from one side or the other, each group as one: a trash state is
// `archived` with its `deletedAt`, and a note's attachments travel together.
const GROUPS: readonly (readonly string[])[] = [
  ["content"],
  ["textStyle"],
  ["category"],
  ["sortOrder"],
  ["pinned"],
  ["tags"],
  ["archived", "deletedAt"],
  ["imageIds", "imageRefs", "attachmentMeta", "imageLayouts"],
];
const CONTENT = 0;
const ATTACHMENTS = 7;
// The members of another client's, as one more group.
const EXTRA = GROUPS.length;
const OWN_MEMBERS = new Set(["id", "revision", "updatedAt", "createdAt"]);

const extraMembers = (note: NoteRecord): Record<string, unknown> =>
  Object.fromEntries(Object.entries(note).filter(([key]) => !NOTE_MEMBERS.has(key)));

function groupValue(note: NoteRecord, group: number): unknown {
  if (group === EXTRA) return extraMembers(note);
  return GROUPS[group].map((field) => note[field]);
}

const groupHashes = (note: NoteRecord): string[] =>
  Array.from({ length: EXTRA + 1 }, (_, group) => textHash(canonicalJson(groupValue(note, group))));

/** A note's fields as the base keeps them: one hash per group. */
export const fingerprint = (note: NoteRecord): string => groupHashes(note).join(".");

/** Copies a group's fields from `from` into `into` (a field `from` lacks leaves `into`). */
function takeGroup(into: NoteRecord, from: NoteRecord, group: number): void {
  const fields = group === EXTRA ? [...Object.keys(into), ...Object.keys(from)].filter((key) => !NOTE_MEMBERS.has(key)) : GROUPS[group];
  for (const field of fields) {
    if (OWN_MEMBERS.has(field)) continue;
    if (field in from) into[field] = from[field];
    else delete into[field];
  }
}

/** Both sides' attachments: the later side's, then each one only the other side has. */
function unitedAttachments(later: NoteRecord, other: NoteRecord): Pick<NoteRecord, "imageIds" | "imageRefs" | "attachmentMeta" | "imageLayouts"> {
  const imageIds = [...new Set([...later.imageIds, ...other.imageIds])];
  const refs = new Map(other.imageRefs.map((ref) => [ref.localId, ref]));
  for (const ref of later.imageRefs) if (!refs.get(ref.localId)?.appData || ref.appData) refs.set(ref.localId, ref);
  return {
    imageIds,
    imageRefs: [...refs.values()],
    attachmentMeta: { ...other.attachmentMeta, ...later.attachmentMeta },
    imageLayouts: { ...other.imageLayouts, ...later.imageLayouts },
  };
}

const isLater = (a: NoteRecord, b: NoteRecord): boolean => instant(a.updatedAt) > instant(b.updatedAt);

/** The older copy of a note that has no base here: the one the other was made from, unless
 *  this computer queued a change of it. */
function assumedBase(local: NoteRecord, remote: NoteRecord, queued: boolean): string[] | null {
  if (queued) return null;
  const localOlder = local.revision !== remote.revision ? local.revision < remote.revision : !isLater(local, remote);
  const remoteOlder = local.revision !== remote.revision ? remote.revision < local.revision : !isLater(remote, local);
  if (localOlder === remoteOlder) return null;
  return groupHashes(localOlder ? local : remote);
}

/** The note that keeps a text a merge did not keep in the note, beside it; its id comes from
 *  the text, so every computer and every attempt makes the same one. */
function conflictCopy(kept: NoteRecord, other: NoteRecord): NoteRecord {
  const copy: NoteRecord = {
    ...other,
    id: `${kept.id}-conflict-${textHash(other.content)}`,
    category: kept.category,
    archived: kept.archived,
    revision: 1,
    sortOrder: kept.sortOrder + 0.5,
    imageIds: [],
    imageRefs: [],
    attachmentMeta: {},
    imageLayouts: {},
  };
  if (kept.deletedAt) copy.deletedAt = kept.deletedAt;
  else delete copy.deletedAt;
  return copy;
}

/** A note both sides hold, merged field by field; with a conflict copy when both changed its text. */
function mergeNote(local: NoteRecord, remote: NoteRecord, base: string[] | null): NoteRecord[] {
  const localHashes = groupHashes(local);
  const remoteHashes = groupHashes(remote);
  if (localHashes.join(".") === remoteHashes.join(".")) return [remote];
  const later = isLater(local, remote) ? local : remote;
  const other = later === local ? remote : local;
  const merged: NoteRecord = { ...later };
  let copy: NoteRecord | null = null;
  for (let group = 0; group <= EXTRA; group += 1) {
    if (localHashes[group] === remoteHashes[group]) continue;
    const localChanged = !base || localHashes[group] !== base[group];
    const remoteChanged = !base || remoteHashes[group] !== base[group];
    const taken = localChanged && remoteChanged ? later : localChanged ? local : remote;
    if (taken !== later) takeGroup(merged, taken, group);
    if (localChanged && remoteChanged && group === ATTACHMENTS) Object.assign(merged, unitedAttachments(later, other));
    if (localChanged && remoteChanged && group === CONTENT) copy = other;
  }
  let result = remote;
  if (groupHashes(merged).join(".") !== remoteHashes.join(".")) {
    // Drive's copy moves forward, so a client that goes by revisions takes the merge too.
    merged.revision = Math.max(local.revision, remote.revision) + 1;
    merged.updatedAt = later.updatedAt;
    if (!merged.createdAt && other.createdAt) merged.createdAt = other.createdAt;
    result = merged;
  }
  return copy ? [result, conflictCopy(result, copy)] : [result];
}

/** A live note removed from Drive elsewhere, as this computer keeps it: in the trash. */
const keptInTrash = (note: NoteRecord, index: number): NoteRecord => normalizeNote({ ...note, deletedAt: nowIso() }, true, index);

/** The notes and trash of a snapshot (or of the store), normalised, notes first. */
function splitNotes(notes: unknown, trash: unknown): NoteRecord[] {
  return [...normalizeNotes(notes, false), ...normalizeNotes(trash, true)];
}

const archived = (note: unknown): boolean => isRecord(note) && Boolean(note.archived);

/** Whether a category list from Drive may be adopted. */
function usableCategories(list: unknown): CategoryConfig[] | null {
  const remote = normalizeCategories(list);
  return remote.length > 0 && isCategoryList(remote) ? remote : null;
}

const CATEGORY_FIELDS = ["name", "color"] as const;
const sameCategory = (a: CategoryConfig, b: CategoryConfig): boolean => CATEGORY_FIELDS.every((field) => a[field] === b[field]);

/**
 * Category lists slot by slot against the base: a name or colour only one side changed takes
 * that side's; both changed, this computer's when it saved categories since the last pass,
 * else Drive's. A slot that one side dropped while the other left it as it was goes. The
 * store keeps no member of another client's, so those always come from Drive.
 */
function mergeCategories(remoteList: unknown, local: LocalSide): CategoryConfig[] {
  const own = normalizeCategories(local.categories);
  const remote = usableCategories(remoteList);
  if (!remote) return own;
  const base = local.base?.categories;
  if (!base) return local.categoriesDirty ? own : remote;
  const bySlot = (list: readonly CategoryConfig[]) => new Map(list.map((entry) => [entry.slot, entry]));
  const [mine, theirs, was] = [bySlot(own), bySlot(remote), bySlot(base)];
  const merged: CategoryConfig[] = [];
  for (const slot of new Set([...theirs.keys(), ...mine.keys()])) {
    const [l, r, b] = [mine.get(slot), theirs.get(slot), was.get(slot)];
    if (!r) {
      // Drive dropped it (kept when changed here since) or never had it (kept when saved here).
      if (l && (b ? !sameCategory(l, b) : local.categoriesDirty)) merged.push(l);
    } else if (!l) {
      if (!b || !sameCategory(r, b)) merged.push(r);
    } else {
      const entry: CategoryConfig = { ...r };
      for (const field of CATEGORY_FIELDS) {
        const localChanged = !b || l[field] !== b[field];
        const remoteChanged = !b || r[field] !== b[field];
        if (localChanged && (!remoteChanged || local.categoriesDirty)) entry[field] = l[field];
      }
      merged.push(entry);
    }
  }
  return isCategoryList(merged) ? merged : remote;
}

/** The content of a snapshot that a write would change: everything but its version and time. */
const driveContent = (snapshot: Record<string, unknown>): string =>
  canonicalJson({ ...snapshot, syncVersion: undefined, updatedAt: undefined, createdAt: undefined });

/** The store's notes in snapshot form, live ones first. */
const storeNotes = (notes: readonly unknown[]): NoteRecord[] => splitNotes(notes.filter((note) => !archived(note)), notes.filter(archived));

/** Whether the store holds a note otherwise than the base has it: changed, or new, here. */
export function storeAheadOfBase({ notes, base }: LocalSide): boolean {
  if (!base) return true;
  return storeNotes(notes).some((note) => (base.notes[note.id] ?? base.kept[note.id]) !== fingerprint(note));
}

export function mergeSnapshot(remote: unknown, local: LocalSide): MergeResult {
  const source = isRecord(remote) ? remote : {};
  const base = local.base;
  const localNotes = storeNotes(local.notes).filter((note) => !local.purgedIds.has(note.id));
  const remoteNotes = splitNotes(source.notes, source.trash).filter((note) => !local.purgedIds.has(note.id));

  // By id, in remote order; a later copy of an id (the trash copy) takes the earlier one's place.
  const table = new Map<string, NoteRecord>();
  for (const note of remoteNotes) table.set(note.id, note);
  const kept: NoteRecord[] = [];
  const copies = new Map<string, NoteRecord>();
  localNotes.forEach((note, index) => {
    const theirs = table.get(note.id);
    const mark = fingerprint(note);
    if (theirs) {
      const known = base?.notes[note.id] ?? base?.kept[note.id];
      const against = known ? known.split(".") : assumedBase(note, theirs, local.queuedIds.has(note.id));
      const [merged, copy] = mergeNote(note, theirs, against);
      table.set(note.id, merged);
      if (copy && !table.has(copy.id)) copies.set(note.id, copy);
    } else if (base?.kept[note.id] === mark) {
      kept.push(note);
    } else if (base?.notes[note.id] === mark) {
      // Removed elsewhere: a live note stays here in the trash, one already there goes.
      if (!note.archived) kept.push(keptInTrash(note, index));
    } else {
      table.set(note.id, note);
    }
  });

  const notes = [...table.values()].flatMap((note) => {
    const copy = copies.get(note.id);
    return copy && !table.has(copy.id) ? [note, copy] : [note];
  });
  const categories = mergeCategories(source.categories, local);
  const snapshot = {
    ...buildSnapshot(source.createdAt || nowIso(), notes, categories, syncVersionOf(source.syncVersion) + 1),
    ...unknownSnapshotMembers(source),
  };
  const current = { ...source, notes: normalizeNotes(source.notes, false), trash: normalizeNotes(source.trash, true) };
  const stored = [...snapshot.notes, ...snapshot.trash];
  return {
    snapshot,
    changesDrive: driveContent(snapshot) !== driveContent({ ...current, categories: usableCategories(source.categories) ?? source.categories }),
    notes: [...stored, ...kept],
    base: {
      notes: Object.fromEntries(stored.map((note) => [note.id, fingerprint(note)])),
      kept: Object.fromEntries(kept.map((note) => [note.id, fingerprint(note)])),
      categories: snapshot.categories,
    },
  };
}
