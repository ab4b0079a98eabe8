// One change of the notes: the store and the queue together or neither, a full store said
// in its own words, and the warning that comes before the ceiling.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { note } from "../noteFixture";
import { installStorage, type MemoryStorage } from "./memoryStorage";
import { backupPayloads, resetBridge } from "./shellMock";
import type { NoteRecord } from "../../src/store/notes";
import type { QueueOperation } from "../../src/store/queue";

vi.mock("../../src/shell", () => import("./shellMock"));
// What runs before each turn a change over turns waits for: another window's write lands there.
const turns = vi.hoisted(() => ({ before: (): void => undefined }));
vi.mock("../../src/background", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../src/background")>();
  return {
    ...real,
    nextTurn: async () => {
      turns.before();
      await real.nextTurn();
    },
  };
});

const { readNotes, storeRevision, writeNotes, STORE_KEY } = await import("../../src/store/notes");
const { saveChange, storeChange, storeChangeInTurns } = await import("../../src/store/noteChange");
const { dropOperation, newOperation, QUEUE_KEY, readQueue, writeQueue } = await import("../../src/store/queue");
const { spaceWarning, storageUse, STORAGE_CEILING } = await import("../../src/store/space");
const { notesText } = await import("../../src/store/noteRecord");
const { texts } = await import("../../src/texts");

let storage: MemoryStorage;

beforeEach(() => {
  turns.before = () => undefined;
  vi.useFakeTimers();
  storage = installStorage();
  resetBridge();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("a change of the notes", () => {
  it.each([
    ["at once", async (notes: NoteRecord[], operations: QueueOperation[]) => storeChange(notes, operations)],
    ["over turns", async (notes: NoteRecord[], operations: QueueOperation[]) => void (await storeChangeInTurns(() => ({ notes, operations })))],
  ])("made %s, whose queue does not fit, leaves the store as it was and says the store is full", async (_, change) => {
    writeNotes([note("a")]);
    const before = storage.getItem(STORE_KEY);
    // Room for the new store, not for the queue beside it.
    const write = storage.setItem.bind(storage);
    vi.spyOn(storage, "setItem").mockImplementation((key, value) => {
      if (key === QUEUE_KEY) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      write(key, value);
    });
    await expect(change([note("n"), note("a")], [newOperation("create", "n")])).rejects.toThrow(texts.notesDoNotFit());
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
    // The store costs two bytes a character, the queue one.
    expect(storage.getItem(QUEUE_KEY)!.length).toBeLessThan((2 * storeSize) / 5);
    expect(readNotes()[4999].sortOrder).toBe(5_000_000);
  });
});

describe("a change made over turns", () => {
  /** Every stored note numbered again in its order, each number queued. */
  const renumber = (stored: NoteRecord[]) => {
    const notes = stored.map((kept, i) => ({ ...kept, sortOrder: (i + 1) * 1000 }));
    return { notes, operations: notes.map((kept) => newOperation("update", kept.id, ["sortOrder"])) };
  };

  const dropCreateOfB = (): void => dropOperation(readQueue().find((entry) => entry.noteId === "b")!.operationId);

  // What another window writes between two turns is kept, whichever two: the store, or the
  // queue alone (the drain takes what the synchronisation sent).
  it.each([
    [
      "a note saved and queued",
      () => {
        writeNotes([note("q", { sortOrder: -1 }), ...readNotes()]);
        writeQueue([...readQueue(), newOperation("create", "q")]);
      },
      ["q:1000", "a:2000", "b:3000"],
      ["create:b", "create:q", "update:q", "update:a", "update:b"],
    ],
    ["a queued create drained", dropCreateOfB, ["a:1000", "b:2000"], ["update:a", "update:b"]],
  ])("keeps %s between any two of its turns, and is made again from it", async (_, anotherWindowWrites, numbers, queued) => {
    for (let landing = 0; ; landing += 1) {
      storage = installStorage();
      writeNotes([note("a"), note("b")]);
      writeQueue([...readQueue(), newOperation("create", "b")]);
      let turn = 0;
      turns.before = () => {
        if (turn++ === landing) anotherWindowWrites();
      };
      const written = await storeChangeInTurns(renumber);
      const landed = turn > landing;
      expect(readNotes().map((kept) => `${kept.id}:${kept.sortOrder}`)).toEqual(landed ? numbers : ["a:1000", "b:2000"]);
      expect(readQueue().map((entry) => `${entry.kind}:${entry.noteId}`)).toEqual(landed ? queued : ["create:b", "update:a", "update:b"]);
      expect(written).toEqual({ notes: readNotes(), revision: storeRevision() });
      if (!landed) break;
    }
  });

  it("that makes none stores nothing", async () => {
    writeNotes([note("a")]);
    const before = { store: storage.getItem(STORE_KEY), revision: storeRevision() };
    expect(await storeChangeInTurns(() => null)).toBeNull();
    expect({ store: storage.getItem(STORE_KEY), revision: storeRevision() }).toEqual(before);
  });
});

describe("the space left", () => {
  /** Fills the store with Korean notes up to `share` of the ceiling. */
  function fillTo(share: number): void {
    const content = "메".repeat(300);
    const perNote = notesText([note("note-00000", { content })]).length - 1;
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
