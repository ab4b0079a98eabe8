// A long mixed run over three computers on one account: rounds of creates, edits, reorders,
// moves, deletes, purges and category renames on every computer, then a sync now on each,
// some of them killed in the middle of their pass or right after their changes. In the end
// every computer holds the same notes as Drive, the latest edit of every note (and every
// text edited at the same time beside it) is there, and no purged note is back.
// PLUMQUILL_LONG_RUN_ROUNDS and PLUMQUILL_LONG_RUN_SEED vary the run.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";

import { startCloudStandins } from "./lib/cloud.mjs";
import { Computer, driveData } from "./lib/computers.mjs";
import { storedNote } from "./lib/quick_note.mjs";

const ROUNDS = Number(process.env.PLUMQUILL_LONG_RUN_ROUNDS ?? 20);
const SEED = Number(process.env.PLUMQUILL_LONG_RUN_SEED ?? 40);
const OPERATIONS_PER_TURN = 6;
const UNCLASSIFIED = "미분류";
const SECOND = "카테고리 2";
const WINDOW_OF = { [UNCLASSIFIED]: "unclassified", [SECOND]: "category-2" };

/** A small seeded generator (mulberry32), so a failing run can be run again. */
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: (list) => list[Math.floor(next() * list.length)], chance: (p) => next() < p };
}

const KINDS = [
  ["create", 18],
  ["edit", 30],
  ["reorder", 14],
  ["move", 12],
  ["delete", 10],
  ["purge", 8],
  ["rename", 8],
];

/** What the run did and must find at the end. */
class Ledger {
  constructor() {
    this.notes = new Map(); // id → { trashedIn, purged, edits: { round, texts: Map(computer → text) } }
    this.renames = new Map(); // slot → { round, names: Map(computer → name) }
    this.counts = Object.fromEntries(KINDS.map(([kind]) => [kind, 0]));
    this.kills = { duringPass: 0, afterChanges: 0 };
    // Changes a window's store took back at once (another window's older broadcast), made again.
    this.madeAgain = 0;
  }

  track(id) {
    if (!this.notes.has(id)) this.notes.set(id, { trashedIn: null, purged: false, edits: null });
    return this.notes.get(id);
  }

  edited(id, round, computer, text) {
    const entry = this.track(id);
    if (!entry.edits || entry.edits.round < round) entry.edits = { round, texts: new Map() };
    entry.edits.texts.set(computer, text); // a second edit here in the same round replaces the first
  }

  renamed(slot, round, computer, name) {
    let entry = this.renames.get(slot);
    if (!entry || entry.round < round) this.renames.set(slot, (entry = { round, names: new Map() }));
    entry.names.set(computer, name);
  }

  /** Tracked notes a computer may still change: neither trashed nor purged by anyone. */
  live(id) {
    const entry = this.notes.get(id);
    return entry !== undefined && entry.trashedIn === null && !entry.purged;
  }
}

/** Runs `step` until `holds` a moment later: a window that wrote the store from an older
 *  broadcast can take a change back before anything synchronises it. */
async function lasting(ledger, step, holds) {
  for (let tries = 0; ; tries += 1) {
    const result = await step();
    await sleep(300);
    if (await holds(result)) return result;
    if (tries === 3) throw new Error("a change did not hold in the store");
    ledger.madeAgain += 1;
  }
}

const noteIn = async (computer, id) => (await computer.notes()).find((note) => note.id === id);

/** One change on `computer`, chosen at random among what it shows; false when none fits. */
async function change(computer, index, round, step, random, ledger) {
  const kind = (() => {
    let roll = random.next() * KINDS.reduce((sum, [, weight]) => sum + weight, 0);
    for (const [name, weight] of KINDS) if ((roll -= weight) < 0) return name;
    return "edit";
  })();
  const stored = await computer.notes();
  const liveHere = stored.filter((note) => !note.archived && ledger.live(note.id) && WINDOW_OF[note.category]);
  const name = `r${round} c${index + 1} #${step}`;
  switch (kind) {
    case "create": {
      const category = random.pick([UNCLASSIFIED, SECOND]);
      const text = `${name} new`;
      ledger.track(await lasting(ledger, () => computer.create(text, WINDOW_OF[category]), async (id) => (await noteIn(computer, id))?.content === text));
      break;
    }
    case "edit": {
      if (liveHere.length === 0) return false;
      // Half the edits go to the notes every computer started with, so some meet on one note.
      const shared = liveHere.filter((note) => note.id.startsWith("start-"));
      const note = random.pick(shared.length > 0 && random.chance(0.5) ? shared : liveHere);
      const text = `${name} edit`;
      await lasting(ledger, () => computer.edit({ id: note.id }, text, WINDOW_OF[note.category]), async () => (await noteIn(computer, note.id))?.content === text);
      ledger.edited(note.id, round, index, text);
      break;
    }
    case "reorder": {
      const label = random.pick(Object.values(WINDOW_OF));
      const ids = (await computer.rowIds(label)).filter((id) => ledger.live(id));
      if (ids.length < 2) return false;
      const dragged = random.pick(ids);
      const target = random.pick(ids.filter((id) => id !== dragged));
      await computer.reorder({ id: dragged }, { id: target }, label);
      break;
    }
    case "move": {
      if (liveHere.length === 0) return false;
      const note = random.pick(liveHere);
      const to = note.category === UNCLASSIFIED ? SECOND : UNCLASSIFIED;
      await lasting(ledger, () => computer.move(note.id, to, WINDOW_OF[note.category]), async () => (await noteIn(computer, note.id))?.category === to);
      break;
    }
    case "delete": {
      if (liveHere.length < 4) return false;
      const note = random.pick(liveHere);
      await lasting(ledger, () => computer.remove({ id: note.id }, WINDOW_OF[note.category]), async () => (await noteIn(computer, note.id))?.archived === true);
      ledger.track(note.id).trashedIn = round;
      break;
    }
    case "purge": {
      // Only what every computer has taken to the trash since, so that none holds a change of it.
      const ripe = stored.filter((note) => {
        const entry = ledger.notes.get(note.id);
        return note.archived && entry && entry.trashedIn !== null && entry.trashedIn <= round - 2 && !entry.purged;
      });
      if (ripe.length === 0) return false;
      const note = random.pick(ripe);
      await computer.purge({ id: note.id });
      ledger.track(note.id).purged = true;
      break;
    }
    case "rename": {
      const slot = 3 + Math.floor(random.next() * 7);
      const renamed = `r${round}c${index + 1}s${slot}-${step}`;
      await computer.rename(slot, renamed);
      ledger.renamed(slot, round, index, renamed);
      break;
    }
  }
  ledger.counts[kind] += 1;
  return true;
}

/** A note as every computer must agree on it. */
const agreed = (note) => [note.id, note.content, Boolean(note.archived), note.category, note.sortOrder].join("|");
const agreedList = (notes) => notes.map(agreed).sort();

describe("three computers in a long mixed run with kills", () => {
  let standins;
  const computers = [];
  const ledger = new Ledger();

  before(async () => {
    standins = await startCloudStandins();
    const first = Array.from({ length: 12 }, (_, i) =>
      storedNote(`start-${i + 1}`, `start note ${i + 1}`, { sortOrder: (i + 1) * 1000, category: i % 3 === 0 ? SECOND : UNCLASSIFIED }),
    );
    for (const [index, notes] of [first, [], []].entries()) {
      const computer = await Computer.start(`computer ${index + 1}`, notes);
      await computer.connect();
      computers.push(computer);
    }
    for (const note of first) ledger.track(note.id);
  });
  after(async () => {
    for (const computer of computers) await computer.kill();
    standins?.stop();
  });

  test(`${ROUNDS} rounds end with every computer holding the same notes, every latest edit, no purged note`, async () => {
    const random = generator(SEED);
    for (const computer of computers.slice(1)) await computer.sync();
    for (let round = 1; round <= ROUNDS; round += 1) {
      for (const [index, computer] of computers.entries()) {
        // Its passes wait for the sync below, so that every computer works on what it last took.
        await computer.holdPasses();
        for (let step = 1; step <= OPERATIONS_PER_TURN; step += 1) {
          // A change that found nothing to work on is drawn again.
          for (let tries = 0; tries < 5 && !(await change(computer, index, round, step, random, ledger)); tries += 1);
        }
        if (random.chance(0.1)) {
          // Switched off with its changes made and not yet sent.
          await computer.settle();
          await computer.crash();
          await computer.restart();
          await computer.holdPasses();
          ledger.kills.afterChanges += 1;
        }
      }
      for (const computer of computers) {
        if (random.chance(0.25)) {
          await computer.settle();
          await computer.syncKilledAfter(Math.floor(random.next() * 2500));
          await computer.restart();
          ledger.kills.duringPass += 1;
        }
        await computer.sync();
      }
    }
    for (const computer of [...computers, ...computers]) await computer.sync();

    const drive = await driveData(standins);
    const onDrive = agreedList([...drive.notes, ...drive.trash]);
    for (const computer of computers) {
      const notes = await computer.notes();
      assert.deepEqual(agreedList(notes), onDrive, `${computer.name} holds what Drive holds`);
      assert.deepEqual(
        (await computer.categories()).map((entry) => entry.name),
        (await computers[0].categories()).map((entry) => entry.name),
        `${computer.name} has the same categories`,
      );
    }
    const ids = new Set([...drive.notes, ...drive.trash].map((note) => note.id));
    const texts = new Set([...drive.notes, ...drive.trash].map((note) => note.content));
    let latestEdits = 0;
    for (const [id, entry] of ledger.notes) {
      if (entry.purged) {
        assert.ok(!ids.has(id), `purged ${id} is not back`);
        continue;
      }
      assert.ok(ids.has(id), `${id} is there`);
      for (const text of entry.edits?.texts.values() ?? []) {
        assert.ok(texts.has(text), `"${text}", the latest edit of ${id}, is there`);
        latestEdits += 1;
      }
    }
    const names = new Map((await computers[0].categories()).map((entry) => [entry.slot, entry.name]));
    for (const [slot, entry] of ledger.renames) {
      assert.ok([...entry.names.values()].includes(names.get(slot)), `category ${slot} has a name of its latest renames`);
    }

    const all = [...drive.notes, ...drive.trash];
    console.log(
      JSON.stringify({
        seed: SEED,
        rounds: ROUNDS,
        operations: ledger.counts,
        kills: ledger.kills,
        notes: drive.notes.length,
        trash: drive.trash.length,
        conflictCopies: all.filter((note) => note.id.includes("-conflict-")).length,
        purgedAndGone: [...ledger.notes.values()].filter((entry) => entry.purged).length,
        latestEditsFound: latestEdits,
        changesMadeAgain: ledger.madeAgain,
      }),
    );
  });
});
