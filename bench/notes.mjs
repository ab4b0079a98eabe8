// The note stores the benchmarks fill the page with: `count` notes shaped as the page stores
// them. By default about 570 bytes of JSON each (a 10,000-note store is about 5.7 MB); with
// `korean`, notes of exactly that many Korean characters, spread over `categories` in turn.

/** Self-contained, so that a page can run its source (`makeNotes.toString()`). */
export function makeNotes(count, { korean = 0, categories = ["미분류"] } = {}) {
  const text = "오늘할일과떠오른생각을적어둡니다회의준비와자료정리를마치고내일일정을확인합니다";
  const notes = [];
  for (let i = 0; i < count; i++) {
    let content = `메모 ${i}: `;
    if (korean > 0) {
      while (content.length < korean) content += text;
      content = content.slice(0, korean);
    } else {
      while (content.length < 100) content += "오늘 할 일과 떠오른 생각을 적어 둡니다. Quick note text. ";
    }
    const shared = { id: `note-${i}`, content, category: categories[i % categories.length] };
    // Korean notes hold only what a list draws, so that 5,000 of them fit the 5 MiB of local
    // storage (a quick save's note holds ~260 characters more: about 4,600 fit).
    const fields = korean > 0
      ? { updatedAt: "2026-12-16T08:00:00.000Z", revision: 1, sortOrder: i }
      : {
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
        };
    const style = korean > 0 ? {} : { textStyle: { fontSize: 16, bold: false, color: "#302c20" } };
    notes.push({ ...shared, ...fields, ...style });
  }
  return notes;
}

/** Script for a page: fills its note store with `count` notes (`options` as `makeNotes`'). */
export const fillStoreScript = (count, options = {}) =>
  `localStorage.setItem("plumquill-notes-store-v1", JSON.stringify((${makeNotes.toString()})(${count}, ${JSON.stringify(options)}))); return true;`;
