// A long run: 1,000 saves of a 5,000-note store with all 24 windows open, each save sending
// the whole store to every window and writing a backup, as the page's save does. The figure
// is how far the program's own process (not WebKit's) is then from where it stood after the
// first saves; every page has been handed every save by then.
import { startProgram } from "../tests/e2e/lib/program.mjs";
import { countDeliveries, deliveredEverywhere, residentKiB, saveStoreScript } from "../tests/e2e/lib/emits.mjs";
import { fillStoreScript } from "./notes.mjs";
import { record } from "./report.mjs";

const NOTES = 5_000;
const SAVES = 1_000;
const BATCH = 10; // saves sent before waiting for every page to have them
const WARM_UP = 10;
const ALL_WINDOWS = [
  ...Array.from({ length: 8 }, (_, i) => `quick-${i + 2}`),
  "banner-1", "banner-2", "banner-3", "viewer", "board", "unclassified",
  ...Array.from({ length: 9 }, (_, i) => `category-${i + 1}`),
];
const mb = (kib) => kib / 1024;

const program = await startProgram();
try {
  await program.started("main");
  await program.eval("main", fillStoreScript(NOTES));
  for (const label of ALL_WINDOWS) {
    await program.open(label);
    await program.pageReady(label);
  }
  const labels = (await program.windows()).map((w) => w.label);
  for (const label of labels) await countDeliveries(program, label, "notes-local-changed");
  await program.eval("main", saveStoreScript(WARM_UP));
  await deliveredEverywhere(program, labels, WARM_UP);
  const start = residentKiB(program.pid);
  const started = performance.now();
  for (let sent = 0; sent < SAVES; sent += BATCH) {
    await program.eval("main", saveStoreScript(BATCH));
    await deliveredEverywhere(program, labels, WARM_UP + sent + BATCH);
  }
  const end = residentKiB(program.pid);
  const minutes = (performance.now() - started) / 60_000;
  console.log(
    `long run, ${SAVES} saves of ${NOTES} notes to ${labels.length} windows (${minutes.toFixed(1)} min): the program's own ` +
      `resident memory ${mb(start).toFixed(0)} MB after ${WARM_UP} saves, ${mb(end).toFixed(0)} MB after ${SAVES} more`,
  );
  record({
    figure: `own memory after ${SAVES.toLocaleString("en-US")} saves, ${NOTES.toLocaleString("en-US")} notes, 24 windows: growth`,
    value: mb(end - start),
    unit: "MB",
    goal: { max: 20, text: "<= 20 MB" },
  });
} finally {
  await program.kill();
}
