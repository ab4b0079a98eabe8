// What the program's own process holds of the events it hands the pages: a save sends the
// whole note store to every window, so whatever stays behind of one grows with every save.
import { test } from "node:test";
import assert from "node:assert/strict";

import { startMain } from "./lib/program.mjs";
import { countDeliveries, deliveredEverywhere, residentKiB, saveStoreScript } from "./lib/emits.mjs";
import { fillStoreScript } from "../../bench/notes.mjs";

const NOTES = 2_000; // about 1.1 MB of JSON
const SAVES = 60;
// Far below what keeping a copy of each store would add (SAVES x 1.1 MB), far above what
// the allocator keeps of its own between turns.
const BOUND_MB = 30;

test("the memory of many saves to every window goes back once the pages have them", async (t) => {
  const program = await startMain();
  try {
    await program.eval("main", fillStoreScript(NOTES));
    await program.open("viewer");
    await program.pageReady("viewer");
    const labels = (await program.windows()).map((w) => w.label);
    for (const label of labels) {
      await program.pageReady(label);
      await countDeliveries(program, label, "notes-local-changed");
    }
    // The first saves fill what is made once (caches, the reader's buffers).
    await program.eval("main", saveStoreScript(5));
    await deliveredEverywhere(program, labels, 5);
    const before = residentKiB(program.pid);
    await program.eval("main", saveStoreScript(SAVES));
    await deliveredEverywhere(program, labels, 5 + SAVES);
    const grown = (residentKiB(program.pid) - before) / 1024;
    t.diagnostic(`the program's own memory grew ${grown.toFixed(1)} MB over ${SAVES} saves to ${labels.length} windows`);
    assert.ok(grown < BOUND_MB, `the program's own memory grew ${grown.toFixed(1)} MB over ${SAVES} saves to ${labels.length} windows`);
  } finally {
    await program.kill();
  }
});
