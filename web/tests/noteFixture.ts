// One stored note with every field a page writes, for tests; `fields` replaces any of them.
import type { NoteRecord } from "../src/store/notes";

export const note = (id: string, fields: Partial<NoteRecord> | Record<string, unknown> = {}): NoteRecord =>
  ({
    id,
    content: id,
    category: "미분류",
    tags: "",
    pinned: false,
    archived: false,
    updatedAt: "2026-01-01T00:00:00.000Z",
    revision: 1,
    sortOrder: 0,
    imageIds: [],
    imageRefs: [],
    imageLayouts: {},
    attachmentMeta: {},
    textStyle: { fontSize: 16, bold: false, color: "#302c20" },
    ...fields,
  }) as NoteRecord;
