// What this window is: its label, the flags derived from it and its category list.
import type { CategoryConfig } from "./store/categories";
import type { NoteRecord } from "./store/notes";
import { UNCLASSIFIED } from "./constants";

export interface PageContext {
  label: string;
  categoryList: CategoryConfig[];
  labelCategoryNames: Map<string, string>;
  windowCategory: string;
  isBoard: boolean;
  isCategoryWindow: boolean;
  hasBoardSync: boolean;
  isListWindow: boolean;
  isBanner: boolean;
  windowReady: boolean;
  /** Copies of the notes the list or board shows now. */
  shownNotes: NoteRecord[];
  /** A line the quick window shows in place of its save hint: notes that did not fit. */
  quickNotice: string;
}

export const context: PageContext = {
  label: "",
  categoryList: [],
  labelCategoryNames: new Map(),
  windowCategory: "",
  isBoard: false,
  isCategoryWindow: false,
  hasBoardSync: false,
  isListWindow: false,
  isBanner: false,
  windowReady: false,
  shownNotes: [],
  quickNotice: "",
};

function categoryNames(categories: readonly CategoryConfig[]): Map<string, string> {
  const names = new Map([["unclassified", UNCLASSIFIED]]);
  for (const entry of categories) names.set(`category-${entry.slot}`, String(entry.name));
  return names;
}

/** The unclassified and the category post-it windows. */
export const isPostItLabel = (label: string): boolean => label === "unclassified" || /^category-[1-9]$/.test(label);

export function initContext(label: string, categories: CategoryConfig[]): PageContext {
  context.label = label;
  context.categoryList = categories;
  context.labelCategoryNames = categoryNames(categories);
  context.windowCategory = context.labelCategoryNames.get(label) ?? "";
  context.isBoard = label === "board";
  context.isCategoryWindow = isPostItLabel(label);
  context.hasBoardSync = context.isBoard || context.isCategoryWindow;
  context.isListWindow = label === "viewer" || context.windowCategory !== "" || context.isBoard;
  context.isBanner = /^banner-[1-3]$/.test(label);
  return context;
}

/** Takes a new category list; a window whose slot left the list keeps its category name. */
export function setCategoryList(categories: CategoryConfig[]): void {
  context.categoryList = categories;
  context.labelCategoryNames = categoryNames(categories);
  context.windowCategory = context.labelCategoryNames.get(context.label) ?? context.windowCategory;
}
