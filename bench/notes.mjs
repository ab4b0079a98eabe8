// The note stores the benchmarks fill the page with: `count` notes of about 570 bytes of
// JSON each, shaped as the page stores them (a 10,000-note store is about 5.7 MB).

/** Self-contained, so that a page can run its source (`makeNotes.toString()`). */
export function makeNotes(count) {
  const notes = [];
  for (let i = 0; i < count; i++) {
    let content = `메모 ${i}: `;
    while (content.length < 100) content += "오늘 할 일과 떠오른 생각을 적어 둡니다. Quick note text. ";
    notes.push({
      id: `note-${i}`,
      content,
      category: "미분류",
      tags: "work, idea",
      pinned: i % 17 === 0,
      archived: false,
      createdAt: "2026-12-16T08:00:00.000Z",
      updatedAt: "2026-12-16T08:00:00.000Z",
      revision: 1,
      sortOrder: i,
      imageIds: [],
      imageRefs: [],
      imageLayouts: {},
      attachmentMeta: {},
      textStyle: { fontSize: 16, bold: false, color: "#302c20" },
    });
  }
  return notes;
}

/** Script for a page: fills its note store with `count` notes. */
export const fillStoreScript = (count) =>
  `localStorage.setItem("plumquill-notes-store-v1", JSON.stringify((${makeNotes.toString()})(${count}))); return true;`;
