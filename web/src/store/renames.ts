// Notes that changed their id: the script service gives a note made here its own id once it
// has taken the note's create. An editor or composer opened on the note before that still
// holds the old id; it finds the note under its new one here. Only the latest renames are
// kept: an editor stays open for a while, not for hundreds of creates.
import { readJson } from "./storage";

export const RENAMES_KEY = "plumquill-note-renames-v1";
const KEPT_RENAMES = 100;

function readRenames(): [string, string][] {
  const stored = readJson(RENAMES_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (entry): entry is [string, string] => Array.isArray(entry) && typeof entry[0] === "string" && typeof entry[1] === "string",
  );
}

/** The note `from` is called `to` from now on. */
export function recordRename(from: string, to: string): void {
  if (from === to) return;
  const renames = [...readRenames().filter(([old]) => old !== from), [from, to] as [string, string]];
  try {
    localStorage.setItem(RENAMES_KEY, JSON.stringify(renames.slice(-KEPT_RENAMES)));
  } catch {
    // A full store keeps the older renames; an editor of this note then saves under its old id.
  }
}

/** The id a note known as `id` has now. */
export function currentNoteId(id: string): string {
  const renames = new Map(readRenames());
  let current = id;
  for (let step = 0; step < KEPT_RENAMES && renames.has(current); step++) current = renames.get(current)!;
  return current;
}

/** The ids notes took in the latest renames. */
export const renamedIds = (): string[] => readRenames().map(([, to]) => to);
