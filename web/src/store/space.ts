// How full the page's local storage is. WebKitGTK keeps at most 5 MiB per origin and cannot be
// told otherwise; a text costs one byte a character while every character fits in Latin-1,
// else two (a store holding Korean text costs two bytes a character throughout). The windows
// warn from 90 % on, while a few notes still fit and the trash can still be emptied.
import { readNotes, STORE_KEY } from "./notes";
import { isLatin1 } from "./storage";
import { texts } from "../texts";

export const STORAGE_CEILING = 5 * 1024 * 1024;
const WARN_FROM = 0.9;

const textCost = (text: string): number => (isLatin1(text) ? 1 : 2) * text.length;

/** The bytes the page's local storage holds now, as the ceiling counts them. */
export function storageUse(): number {
  let used = 0;
  for (let index = 0; index < localStorage.length; index++) {
    const key = localStorage.key(index) ?? "";
    used += textCost(key) + textCost(localStorage.getItem(key) ?? "");
  }
  return used;
}

interface SpaceLeft {
  /** Of the ceiling, in whole per cent. */
  percent: number;
  /** About how many notes of the store's average size still fit. */
  notes: number;
}

/** How much is left once the store has passed 90 % of the ceiling; null before that. */
function spaceLeftWhenLow(): SpaceLeft | null {
  const used = storageUse();
  if (used < WARN_FROM * STORAGE_CEILING) return null;
  const count = readNotes().length;
  const perNote = count > 0 ? textCost(localStorage.getItem(STORE_KEY) ?? "") / count : 1;
  return { percent: Math.floor((100 * used) / STORAGE_CEILING), notes: Math.max(0, Math.floor((STORAGE_CEILING - used) / perNote)) };
}

/** From 90 % of the ceiling on: how much is left, and what frees room; "" before that. */
export function spaceWarning(): string {
  const left = spaceLeftWhenLow();
  return left ? texts.storeNearlyFull(left.percent, left.notes) : "";
}
