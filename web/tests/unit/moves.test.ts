// Reorders of a post-it window's list, as its handle asks for them.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { note } from "../noteFixture";
import { installStorage } from "./memoryStorage";
import { resetBridge } from "./shellMock";
import type { NoteRecord } from "../../src/store/notes";

vi.mock("../../src/shell", () => import("./shellMock"));

const { context, initContext } = await import("../../src/context");
const { DEFAULT_CATEGORIES } = await import("../../src/store/categories");
const { readNotes, visibleNotes, writeNotes } = await import("../../src/store/notes");
const { reorderNotes } = await import("../../src/views/moves");

beforeEach(() => {
  installStorage();
  resetBridge();
  initContext("unclassified", DEFAULT_CATEGORIES.map((entry) => ({ ...entry })));
  vi.stubGlobal("document", { getElementById: () => ({ textContent: "" }) });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("reorders", () => {
  it("asked before the one before is stored start from the list it draws", async () => {
    const notes = ["n1", "n2", "n3"].map((id, i) => note(id, { sortOrder: (i + 1) * 1000 }));
    writeNotes(notes);
    context.shownNotes = notes;
    const render = (shown: NoteRecord[]): void => {
      context.shownNotes = shown;
    };
    // n1 onto n3 leaves n2 n3 n1; then n2 onto n1 leaves n3 n1 n2.
    await Promise.all([reorderNotes("n1", "n3", render), reorderNotes("n2", "n1", render)]);
    expect(visibleNotes(readNotes(), context.windowCategory).map((kept) => kept.id)).toEqual(["n3", "n1", "n2"]);
    expect(context.shownNotes.map((kept) => kept.id)).toEqual(["n3", "n1", "n2"]);
  });
});
