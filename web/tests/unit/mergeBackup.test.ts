import { describe, expect, it } from "vitest";
import { mergeBackupNotes } from "../../src/store/mergeBackup";
import type { NoteRecord } from "../../src/store/notes";

const T1 = "2026-12-16T08:00:00.000Z";
const T2 = "2026-12-16T08:00:05.000Z";
const note = (id: string, revision: unknown, updatedAt = T1, content = id) =>
  ({ id, revision, updatedAt, content }) as unknown as NoteRecord;

describe("mergeBackupNotes", () => {
  it.each([
    { name: "the same notes", store: [note("a", 1)], backup: [note("a", 1)], merged: null },
    { name: "the store is later", store: [note("a", 3)], backup: [note("a", 2, T2)], merged: null },
    { name: "an empty backup", store: [note("a", 1)], backup: [], merged: null },
    { name: "entries without an id are no notes", store: [note("a", 1)], backup: [{ content: "x" }, null, 7], merged: null },
    {
      name: "a higher revision advances in place",
      store: [note("a", 1), note("b", 1)],
      backup: [note("b", 2, T1, "b2")],
      merged: [note("a", 1), note("b", 2, T1, "b2")],
    },
    {
      name: "the same revision changed later advances",
      store: [note("a", 1, T1, "old")],
      backup: [note("a", 1, T2, "new")],
      merged: [note("a", 1, T2, "new")],
    },
    {
      name: "a revision that is no number counts as 0",
      store: [note("a", "x", T1, "old")],
      backup: [note("a", 1, T1, "new")],
      merged: [note("a", 1, T1, "new")],
    },
    {
      name: "notes the store lacks go in front in the backup's order, once each",
      store: [note("a", 1)],
      backup: [note("n1", 1), note("a", 1), note("n2", 1), note("n1", 4)],
      merged: [note("n1", 1), note("n2", 1), note("a", 1)],
    },
  ])("$name", ({ store, backup, merged }) => {
    expect(mergeBackupNotes(store, backup)).toEqual(merged);
  });
});
