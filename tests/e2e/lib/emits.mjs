// Events sent through the real bridge, as a page sends them, and what they cost the
// program's own process: its resident memory, and when every window has been handed them.
import fs from "node:fs";

import { waitFor } from "./program.mjs";

/** The resident memory of the process `pid` alone (not WebKit's), in KiB. */
export function residentKiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]);
}

/** Makes the page of `label` count the events named `event` it is handed. */
export function countDeliveries(program, label, event) {
  return program.eval(
    label,
    `const bridge = window.__plumquill, deliver = bridge.deliver.bind(bridge);
     window.__delivered = 0;
     bridge.deliver = (name, payload) => {
       if (name === ${JSON.stringify(event)}) window.__delivered++;
       deliver(name, payload);
     };
     return true;`,
  );
}

/** Waits until every window of `labels` was handed `count` counted events. */
export function deliveredEverywhere(program, labels, count) {
  return waitFor(
    async () => {
      for (const label of labels) if ((await program.eval(label, "return window.__delivered;")) < count) return false;
      return true;
    },
    { timeout: 120_000, interval: 200, what: `${count} deliveries to ${labels.length} windows` },
  );
}

/** Script for `main`: sends its note store as "notes-local-changed" and saves it as a
 *  backup, `times` times, as a save of the page sends both. */
export const saveStoreScript = (times) => `
  const notes = JSON.parse(localStorage.getItem("plumquill-notes-store-v1") ?? "[]");
  const send = (message) =>
    window.webkit.messageHandlers.plumquill.postMessage(
      JSON.stringify(Object.fromEntries(Object.entries({ ...message, window: "main" }).sort(([a], [b]) => (a < b ? -1 : 1)))),
    );
  for (let i = 0; i < ${times}; i++) {
    await send({ kind: "emit", event: "notes-local-changed", payload: { notes, revision: i } });
    await send({ kind: "invoke", name: "save_local_backup",
                 args: { payload: { categories: [], notes, savedAt: new Date().toISOString(), schemaVersion: 1 } } });
  }
  return true;`;
