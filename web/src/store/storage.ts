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

/** Whether every character of the text is Latin-1: local storage then counts it one byte a
 *  character, else two. */
export const isLatin1 = (text: string): boolean => !/[^\u0000-\u00ff]/.test(text);

/** The text held so that local storage counts it one byte a character when it is Latin-1.
 *  WebKit counts a text by how the engine holds it, and the engine holds a text made of
 *  strings parsed out of a Korean one (a note's id read from the store) two bytes a
 *  character, however plain: a queue that once named such an id would cost twice its
 *  length for good. Made afresh, the text is held one byte a character. */
export function singleByteText(text: string): string {
  return isLatin1(text) ? new TextDecoder().decode(new TextEncoder().encode(text)) : text;
}

export function nowIso(): string {
  return new Date().toISOString();
}

/** A full storage said in words a user can act on; other failures as they are. */
export function storageFailure(error: unknown): unknown {
  const full = error instanceof DOMException && error.name === "QuotaExceededError";
  return full ? new Error(texts.notesDoNotFit()) : error;
}
