// Folding the script service's note lists into the store without losing local changes.
// Pure: every input is handed in, so each rule can be checked on its own.
import { isLocalNoteId } from "../../store/ids";
import type { ImageRef, NoteRecord } from "../../store/notes";
import { normalizeTextStyle } from "../../store/textStyle";
import { checkedServiceNote } from "./serviceNote";

/** The store's notes as a fetch began, each as its JSON text. */
export type StoreAtFetch = ReadonlySet<string>;

export function storeAtFetch(notes: readonly NoteRecord[]): StoreAtFetch {
  return new Set(notes.map((note) => JSON.stringify(note)));
}

/** What one merge needs besides the two lists. */
export interface MergeInputs {
  /** The notes the service listed, in reply order. */
  remote: readonly unknown[];
  /** The store, in store order. */
  local: readonly NoteRecord[];
  /** Ids of notes with a queued operation, or a change set aside: their local copy always wins. */
  queued: ReadonlySet<string>;
  /** The store as the fetch began: a note that differs from its copy there, or is new since,
   *  was changed meanwhile and wins too. Its time says nothing: the service's clock may be
   *  ahead of this computer's. */
  atFetch: StoreAtFetch;
}

export function isProtected(note: NoteRecord, inputs: Pick<MergeInputs, "queued" | "atFetch">): boolean {
  return inputs.queued.has(note.id) || !inputs.atFetch.has(JSON.stringify(note));
}

/** The service's record (checked) over the local copy, keeping what only this device knows of. */
export function mergedNote(remote: NoteRecord, local: NoteRecord | undefined): NoteRecord {
  const remoteRefs = Array.isArray(remote.imageRefs) ? (remote.imageRefs as ImageRef[]) : undefined;
  const imageIds = [...(local?.imageIds ?? [])];
  for (const ref of remoteRefs ?? []) {
    const id = ref?.localId;
    if (typeof id === "string" && id !== "" && !imageIds.includes(id)) imageIds.push(id);
  }
  return {
    ...remote,
    imageRefs: remoteRefs ?? local?.imageRefs ?? [],
    imageIds,
    imageLayouts: local?.imageLayouts ?? {},
    attachmentMeta: local?.attachmentMeta ?? {},
    textStyle: normalizeTextStyle(remote.textStyle ?? local?.textStyle),
  };
}

/** Step one of both merges: the listed notes in reply order, protected local copies kept. */
function mergeListed(inputs: MergeInputs): Map<string, NoteRecord> {
  const localCopies = new Map<string, NoteRecord>();
  for (const note of inputs.local) localCopies.set(note.id, note); // the later duplicate wins
  const result = new Map<string, NoteRecord>();
  for (const listed of inputs.remote) {
    const remote = checkedServiceNote(listed);
    if (!remote) continue; // nothing to match it by
    const local = localCopies.get(remote.id);
    result.set(remote.id, local && isProtected(local, inputs) ? local : mergedNote(remote, local));
  }
  return result;
}

/** The new store after fetching every category: notes the service no longer lists leave it
 *  unless they are in the trash, queued, never sent, or changed meanwhile. */
export function mergeFullRefresh(inputs: MergeInputs): NoteRecord[] {
  const result = mergeListed(inputs);
  for (const note of inputs.local) {
    if (result.has(note.id)) continue;
    if (note.archived || isLocalNoteId(note.id) || isProtected(note, inputs)) result.set(note.id, note);
  }
  return [...result.values()];
}

/** A list window's merge of one category ("" = every one): the notes it lists, in merge
 *  order. Archived notes and other categories' notes are not its business. */
export function mergeListRefresh(inputs: MergeInputs & { category: string }): NoteRecord[] {
  const result = mergeListed(inputs);
  for (const note of inputs.local) {
    if (result.has(note.id) || note.archived) continue;
    if (inputs.category && note.category !== inputs.category) continue;
    if (isLocalNoteId(note.id) || isProtected(note, inputs)) result.set(note.id, note);
  }
  return [...result.values()];
}
