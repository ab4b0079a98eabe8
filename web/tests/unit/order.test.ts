import { describe, expect, it, vi } from "vitest";

vi.mock("../../src/shell", () => import("./shellMock"));

const { movedOnto, placedInCategory, renumbered } = await import("../../src/store/order");

const NOW = "2026-03-01T10:00:00.000Z";
const notes = (...orders: number[]) =>
  orders.map((sortOrder, index) => ({ id: `n${index + 1}`, sortOrder, revision: index, updatedAt: "old" })) as never[];

describe("moving a note onto another's place", () => {
  it.each([
    ["first onto third: after it", "n1", "n3", ["n2", "n3", "n1", "n4", "n5"]],
    ["fourth onto second: before it", "n4", "n2", ["n1", "n4", "n2", "n3", "n5"]],
    ["onto the last", "n2", "n5", ["n1", "n3", "n4", "n5", "n2"]],
  ])("%s", (_name, dragged, target, order) => {
    expect(movedOnto(notes(1000, 2000, 3000, 4000, 5000), dragged, target)!.map((note: { id: string }) => note.id)).toEqual(order);
  });

  it.each([
    ["onto itself", "n1", "n1"],
    ["an empty target", "n1", ""],
    ["a note that is gone", "nX", "n2"],
    ["a target that is gone", "n1", "nX"],
  ])("changes nothing %s", (_name, dragged, target) => {
    expect(movedOnto(notes(1000, 2000), dragged, target)).toBeNull();
  });
});

describe("renumbering a list", () => {
  it("stamps only the notes whose number changed", () => {
    const list = movedOnto(notes(1000, 2000, 3000, 4000, 5000), "n1", "n3")!;
    const { list: next, changed } = renumbered(list, NOW);
    expect(next.map((note: { sortOrder: number }) => note.sortOrder)).toEqual([1000, 2000, 3000, 4000, 5000]);
    expect(changed.map((note: { id: string; revision: number; updatedAt: string }) => [note.id, note.revision, note.updatedAt])).toEqual([
      ["n2", 2, NOW],
      ["n3", 3, NOW],
      ["n1", 1, NOW],
    ]);
    expect(next[3]).toMatchObject({ id: "n4", revision: 3, updatedAt: "old" });
  });

  it("a list that still holds new notes is renumbered whole", () => {
    const { changed } = renumbered(notes(-1_700_000_000_001, -1_700_000_000_000, 1000), NOW);
    expect(changed.map((note: { id: string }) => note.id)).toEqual(["n1", "n2", "n3"]);
  });

  it("stamps every note when asked, whether it moved or not, from a missing revision too", () => {
    const list = [{ id: "a", sortOrder: 1000, revision: "x" }, { id: "b", sortOrder: 2000 }] as never[];
    const { changed } = renumbered(list, NOW, true);
    expect(changed.map((note: { id: string; revision: number }) => [note.id, note.revision])).toEqual([["a", 1], ["b", 1]]);
  });

  it("leaves the given notes untouched", () => {
    const list = notes(5, 6);
    renumbered(list, NOW);
    expect(list.map((note: { sortOrder: number }) => note.sortOrder)).toEqual([5, 6]);
  });
});

describe("placing a dropped card in a category", () => {
  const store = [
    { id: "a", category: "A", sortOrder: 2000 },
    { id: "b", category: "A", sortOrder: 1000 },
    { id: "t", category: "A", sortOrder: 1500, archived: true },
    { id: "x", category: "B", sortOrder: 1 },
  ] as never[];
  const ids = (list: { id: string }[] | null) => list?.map((note) => note.id) ?? null;

  it.each([
    ["before the reference", "x", "a", false, ["b", "x", "a"]],
    ["after the reference", "x", "b", true, ["b", "x", "a"]],
    ["last without a reference", "x", "", false, ["b", "a", "x"]],
    ["last when the reference is gone", "x", "gone", true, ["b", "a", "x"]],
    ["last when the reference is in the trash", "x", "t", false, ["b", "a", "x"]],
    ["within its own category", "a", "b", false, ["a", "b"]],
  ])("%s", (_name, noteId, referenceId, after, order) => {
    const placed = placedInCategory(store, noteId, "A", referenceId, after);
    expect(ids(placed)).toEqual(order);
    expect(placed!.every((note: { category: string }) => note.category === "A")).toBe(true);
  });

  it("a note that is not stored places nothing", () => {
    expect(placedInCategory(store, "gone", "A")).toBeNull();
  });
});
