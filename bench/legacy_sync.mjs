// The script service over the real native commands and TLS (against its stand-in): from
// Ctrl+Enter until the note is in the service, beside the bare `save_to_google` call through
// the bridge; then `main`'s full refresh of a service holding many notes, from the request
// until the merged store is written, beside the bare `get_google_notes` call.
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { percentile } from "./stats.mjs";
import { record } from "./report.mjs";
import { bindKeys, storedNotes, typeQuickNote } from "../tests/e2e/lib/quick_note.mjs";
import { press } from "../tests/e2e/lib/desktop.mjs";
import { startScriptService } from "../tests/e2e/lib/script_service.mjs";

const ROUNDS = 10;
const LISTED = 500;
const HANGUL = "메모";
const ms = (value) => `${value.toFixed(0)} ms`;
const poll = { interval: 2, timeout: 60_000 };

/** How long one native command takes through main's bridge, as the page calls it. */
async function timedCommand(program, name, args) {
  const started = performance.now();
  const answer = await program.post("main", { kind: "invoke", name, args });
  if ("error" in answer) throw new Error(`${name}: ${answer.error}`);
  return performance.now() - started;
}

const service = await startScriptService();
const program = await startProgram({ args: [service.transportFlag] });
const credentials = { url: service.url, token: service.token };
try {
  await program.started("main");
  await program.eval(
    "main",
    `localStorage.setItem("plumquill-web-app-url", ${JSON.stringify(service.url)});
     localStorage.setItem("plumquill-api-token", ${JSON.stringify(service.token)});
     return true;`,
  );
  bindKeys(HANGUL);
  const sent = [];
  const bare = [];
  for (let round = -1; round < ROUNDS; round++) {
    await sleep(400);
    const text = `${HANGUL} ${round} to the script service`;
    await typeQuickNote(program, text, poll);
    const saved = performance.now();
    press("ctrl+Return");
    await waitFor(async () => (await service.state()).notes.some((note) => note.content === text), { ...poll, what: "the note in the service" });
    const took = performance.now() - saved;
    await waitFor(async () => (await program.window("main"))?.visible === false, { ...poll, what: "main hidden" });
    await sleep(400); // the refresh after the drain is done
    const raw = await timedCommand(program, "save_to_google", { ...credentials, category: "미분류", content: `bare ${round}`, imageRefs: [], textStyle: null });
    if (round < 0) continue; // warm-up
    sent.push(took);
    bare.push(raw);
  }
  console.log(`script service, Ctrl+Enter -> note in the service (${ROUNDS} rounds): p50 ${ms(percentile(sent, 50))}, p95 ${ms(percentile(sent, 95))}; bare save_to_google p50 ${ms(percentile(bare, 50))}`);
  record({
    figure: "Ctrl+Enter -> note in the script service, p50",
    value: percentile(sent, 50),
    baseline: { name: "bare save_to_google", value: percentile(bare, 50) },
  });

  for (let index = 0; index < LISTED; index++) await service.act({ action: "save", category: "미분류", content: `listed ${index}` });
  const total = (await service.state()).notes.length;
  const fetch = await timedCommand(program, "get_google_notes", { ...credentials, category: "" });
  const asked = performance.now();
  await program.post("main", { kind: "emit", event: "sync-request", payload: null });
  await waitFor(async () => (await storedNotes(program)).length >= total, { ...poll, what: "the merged store" });
  const refresh = performance.now() - asked;
  console.log(`script service, full refresh of ${total} notes, request -> merged store: ${ms(refresh)}; bare get_google_notes ${ms(fetch)}`);
  record({
    figure: `full refresh of ${total} script-service notes -> merged store`,
    value: refresh,
    baseline: { name: "bare get_google_notes", value: fetch },
  });
} finally {
  await program.kill();
  service.stop();
}
