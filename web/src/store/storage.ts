// Reading JSON values from the local storage shared by every window, and what a failed
// write tells the user.
import { texts } from "../texts";

/** The parsed value of a key: null when missing, `undefined` when it does not parse. */
export function readJson(key: string): unknown {
  const text = localStorage.getItem(key);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** A stored text, or "" when the key is missing or storage cannot be read. */
export function readText(key: string): string {
  try {
    return localStorage.getItem(key) ?? "";
  } catch {
    return "";
  }
}

export function nowIso(): string {
  return new Date().toISOString();
}

/** A full storage said in words a user can act on; other failures as they are. */
export function storageFailure(error: unknown): unknown {
  const full = error instanceof DOMException && error.name === "QuotaExceededError";
  return full ? new Error(texts.notesDoNotFit()) : error;
}
