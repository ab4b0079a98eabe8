// One change of the notes: the store and the queue together or neither, a full store said
// in its own words, and the warning that comes before the ceiling.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { note } from "../noteFixture";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { backupPayloads, resetBridge } from "./shellMock";

vi.mock("../../src/shell", () => import("./shellMock"));

const { readNotes, storeRevision, writeNotes, STORE_KEY } = await import("../../src/store/notes");
const { saveChange, storeChange } = await import("../../src/store/noteChange");
const { newOperation, readQueue, QUEUE_KEY } = await import("../../src/store/queue");
const { spaceWarning, storageUse, STORAGE_CEILING } = await import("../../src/store/space");
const { texts } = await import("../../src/texts");

let storage: MemoryStorage;

beforeEach(() => {
  vi.useFakeTimers();
  storage = installStorage();
  resetBridge();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("a change of the notes", () => {
  it("whose queue does not fit leaves the store as it was and says the store is full", () => {
    writeNotes([note("a")]);
    const before = storage.getItem(STORE_KEY);
    // Room for the new store, not for the queue beside it.
    const write = storage.setItem.bind(storage);
    vi.spyOn(storage, "setItem").mockImplementation((key, value) => {
      if (key === QUEUE_KEY) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      write(key, value);
    });
    expect(() => storeChange([note("n"), note("a")], [newOperation("create", "n")])).toThrow(texts.notesDoNotFit());
    expect(storage.getItem(STORE_KEY)).toBe(before);
    expect(readQueue()).toEqual([]);
    expect(storeRevision()).toBeGreaterThan(1);
  });

  it("that fits is stored, queued and backed up at once, the backup holding both", async () => {
    await saveChange([note("n")], [newOperation("create", "n")]);
    const [payload] = backupPayloads() as { notes: { id: string }[]; pageState: { queue: { noteId: string }[] } }[];
    expect(payload.notes.map((kept) => kept.id)).toEqual(["n"]);
    expect(payload.pageState.queue.map((entry) => entry.noteId)).toEqual(["n"]);
  });

  it("queues a few dozen bytes a note, so a renumbered category of thousands fits where its notes do", () => {
    const notes = Array.from({ length: 5000 }, (_, i) => note(`note-${i}`, { content: "가".repeat(300), sortOrder: i }));
    writeNotes(notes);
    const storeSize = storage.getItem(STORE_KEY)!.length;
    storeChange(
      notes.map((kept, i) => ({ ...kept, sortOrder: (i + 1) * 1000 })),
      notes.map((kept) => newOperation("update", kept.id, ["sortOrder"])),
    );
    expect(readQueue()).toHaveLength(5000);
    expect(storage.getItem(QUEUE_KEY)!.length).toBeLessThan(storeSize / 5);
    expect(readNotes()[4999].sortOrder).toBe(5_000_000);
  });
});

describe("the space left", () => {
  /** Fills the store with Korean notes up to `share` of the ceiling. */
  function fillTo(share: number): void {
    const content = "메".repeat(300);
    const perNote = JSON.stringify(note("note-00000", { content })).length + 1;
    const count = Math.floor((share * STORAGE_CEILING) / 2 / perNote);
    writeNotes(Array.from({ length: count }, (_, i) => note(`note-${String(i).padStart(5, "0")}`, { content })));
  }

  it("is not mentioned below 90 % of the ceiling", () => {
    fillTo(0.85);
    expect(spaceWarning()).toBe("");
  });

  it("from 90 % on, says how full it is and about how many notes still fit", () => {
    fillTo(0.95);
    const used = storageUse();
    const warning = spaceWarning();
    expect(warning).toMatch(/^메모 저장 공간\(5MB\)이 9[45]% 찼습니다 · 메모 약 \d+개를 더 저장할 수 있습니다\. 휴지통을 비우거나/);
    const left = Number(/약 (\d+)개/.exec(warning)![1]);
    const perNote = (2 * storage.getItem(STORE_KEY)!.length) / readNotes().length;
    expect(left).toBe(Math.floor((STORAGE_CEILING - used) / perNote));
  });
});
