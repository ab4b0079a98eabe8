// The user's categories as every window holds them: always the nine slots, in slot order.
import { readJson } from "./storage";
import { UNCLASSIFIED } from "../constants";
import { texts } from "../texts";

export interface CategoryConfig {
  slot: number;
  name: string;
  color: string;
}

export const CATEGORIES_KEY = "plumquill-categories";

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
  // Entries are taken as they are; slots are compared as numbers ("3" is slot 3).
  const taken = stored.slice(0, 9) as CategoryConfig[];
  const slots = new Set(taken.map((entry) => Number(entry?.slot)));
  const missing = DEFAULT_CATEGORIES.filter((entry) => !slots.has(entry.slot)).map((entry) => ({ ...entry }));
  return [...taken, ...missing].sort((a, b) => Number(a?.slot) - Number(b?.slot));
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
const HEX_COLOUR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

function isCategory(entry: unknown): entry is CategoryConfig {
  if (entry === null || typeof entry !== "object") return false;
  const { slot, name, color } = entry as Record<string, unknown>;
  return (
    Number.isInteger(slot) &&
    (slot as number) >= 1 &&
    (slot as number) <= 9 &&
    typeof name === "string" &&
    name.trim() !== "" &&
    name.length <= CATEGORY_NAME_LIMIT &&
    typeof color === "string" &&
    HEX_COLOUR.test(color)
  );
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
