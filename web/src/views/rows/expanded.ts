// The notes shown in full in this window's list or board; kept across renderings.

export const expandedNoteIds = new Set<string>();

/** Forgets the notes a new rendering no longer shows. */
export function keepExpanded(ids: Iterable<string>): void {
  const shown = new Set(ids);
  for (const id of expandedNoteIds) if (!shown.has(id)) expandedNoteIds.delete(id);
}
