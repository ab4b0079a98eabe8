// The user's categories as every window holds them: always the nine slots, in slot order.
import { isHexColour } from "./colour";
import { readJson } from "./storage";
import { numberedCategory, UNCLASSIFIED } from "../constants";
import { texts } from "../texts";

export interface CategoryConfig {
  slot: number;
  name: string;
  color: string;
}

export const CATEGORIES_KEY = "plumquill-categories";

/** The nine categories a new profile starts with. Their names are Korean on purpose, in every
 *  language: notes keep their category by name. */
export const DEFAULT_CATEGORIES: readonly CategoryConfig[] = [
  { slot: 1, name: "해야할 일", color: "#cfe9ff" },
  { slot: 2, name: "카테고리 2", color: "#d8f3c8" },
  { slot: 3, name: "카테고리 3", color: "#ffe0b5" },
  { slot: 4, name: "업무포털", color: "#e8d8ff" },
  { slot: 5, name: "쿨 메시지", color: "#fff4a8" },
  { slot: 6, name: "카테고리 6", color: "#ffd6e7" },
  { slot: 7, name: "학급 전달", color: "#d9f1ee" },
  { slot: 8, name: "수학", color: "#e3e7ff" },
  { slot: 9, name: "카테고리 9", color: "#f0e1ca" },
];

export function loadCategories(): CategoryConfig[] {
  let stored: unknown;
  try {
    stored = readJson(CATEGORIES_KEY);
  } catch {
    stored = undefined;
  }
  if (!Array.isArray(stored)) return DEFAULT_CATEGORIES.map((entry) => ({ ...entry }));
  const taken = categoryEntries(stored.slice(0, 9));
  const slots = new Set(taken.map((entry) => entry.slot));
  const names = new Set(taken.map((entry) => entry.name.trim()));
  const missing = DEFAULT_CATEGORIES.filter((entry) => !slots.has(entry.slot)).map((entry) => freeDefault(entry, names));
  return inSlotOrder([...taken, ...missing]);
}

/** A list's entries sorted by slot. */
export function inSlotOrder<T extends { slot: number }>(categories: readonly T[]): T[] {
  return [...categories].sort((a, b) => a.slot - b.slot);
}

/**
 * A default filling a slot the list lacks, under a name no category of the list has: its own,
 * else the first free "카테고리 N" from its slot on. Two panels, windows or shortcuts of one
 * name would show the same notes, and the manager refuses to save such a list.
 */
function freeDefault(entry: CategoryConfig, names: Set<string>): CategoryConfig {
  let name = entry.name;
  for (let number = entry.slot; names.has(name); number += 1) name = numberedCategory(number);
  names.add(name);
  return { ...entry, name };
}

export interface CategoryChoice {
  value: string;
  label: string;
}

/** The choices of a category select: optionally every category, then unclassified, then the list. */
export function categoryChoices(categories: readonly CategoryConfig[], withAll: boolean): CategoryChoice[] {
  const choices: CategoryChoice[] = withAll ? [{ value: "", label: texts.allCategories() }] : [];
  choices.push({ value: UNCLASSIFIED, label: UNCLASSIFIED });
  for (const entry of categories) choices.push({ value: String(entry.name), label: String(entry.name) });
  return choices;
}

/** Stores a category list as given; readers complete it to the nine slots. */
export function storeCategories(categories: readonly unknown[]): void {
  localStorage.setItem(CATEGORIES_KEY, JSON.stringify(categories));
}

const CATEGORY_NAME_LIMIT = 40;
const isSlot = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 1 && (value as number) <= 9;

const isCategoryName = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "" && value.length <= CATEGORY_NAME_LIMIT;

function isCategory(entry: unknown): entry is CategoryConfig {
  if (entry === null || typeof entry !== "object") return false;
  const { slot, name, color } = entry as Record<string, unknown>;
  return isSlot(slot) && isCategoryName(name) && isHexColour(color);
}

/**
 * The entries of a list that are categories, in order: an object with a slot 1 to 9 (a text
 * such as "3" counts as its number) and a name of 1 to 40 characters. A colour that is not a
 * hex colour takes the slot's default. Anything else is left out, so one bad entry in a list
 * stored here or restored from a backup costs that entry only.
 */
export function categoryEntries(list: readonly unknown[]): CategoryConfig[] {
  const entries: CategoryConfig[] = [];
  for (const entry of list) {
    if (entry === null || typeof entry !== "object") continue;
    const source = entry as Record<string, unknown>;
    const slot = typeof source.slot === "string" && source.slot.trim() !== "" ? Number(source.slot) : source.slot;
    if (!isSlot(slot) || !isCategoryName(source.name)) continue;
    entries.push({ slot, name: source.name, color: isHexColour(source.color) ? source.color : DEFAULT_CATEGORIES[slot - 1].color });
  }
  return entries;
}

/**
 * Whether a list that came from another device or service may be adopted: it reaches storage,
 * the native side and every window's colours, so each entry needs a whole slot 1 to 9 of its
 * own, a name of 1 to 40 characters and a hex colour.
 */
export function isCategoryList(list: unknown): list is CategoryConfig[] {
  if (!Array.isArray(list) || !list.every(isCategory)) return false;
  return new Set(list.map((entry) => entry.slot)).size === list.length;
}
