// The script service over the real native commands and TLS (against its stand-in): from
// Ctrl+Enter until the note is in the service, p50 and p95 over the rounds; then `main`'s full
// refresh of a service holding many notes, from the request until the merged store is written.
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { percentile } from "./stats.mjs";
import { bindKeys, quickInputFocused, quickText, storedNotes, typeText, watchQuickFocus } from "../tests/e2e/lib/quick_note.mjs";
import { press } from "../tests/e2e/lib/desktop.mjs";
import { startScriptService } from "../tests/e2e/lib/script_service.mjs";

const ROUNDS = 10;
const LISTED = 500;
const HANGUL = "메모";
const ms = (value) => `${value.toFixed(0)} ms`;
const poll = { interval: 2, timeout: 60_000 };

const service = await startScriptService();
const program = await startProgram({ args: [service.transportFlag] });
try {
  await program.pageReady("main");
  await waitFor(() => program.eval("main", 'return document.body.dataset.started === "1";'), { what: "main's start-up" });
  await program.eval(
    "main",
    `localStorage.setItem("plumquill-web-app-url", ${JSON.stringify(service.url)});
     localStorage.setItem("plumquill-api-token", ${JSON.stringify(service.token)});
     return true;`,
  );
  bindKeys(HANGUL);
  const sent = [];
  for (let round = 0; round < ROUNDS; round++) {
    await sleep(400);
    const text = `${HANGUL} ${round} to the script service`;
    await watchQuickFocus(program);
    press("ctrl+alt+n");
    await quickInputFocused(program, poll);
    typeText(text);
    await waitFor(async () => (await quickText(program)) === text, { ...poll, what: `the typed text of round ${round}` });
    const saved = performance.now();
    press("ctrl+Return");
    await waitFor(async () => (await service.state()).notes.some((note) => note.content === text), { ...poll, what: "the note in the service" });
    sent.push(performance.now() - saved);
    await waitFor(async () => (await program.window("main"))?.visible === false, { ...poll, what: "main hidden" });
  }
  console.log(`script service, Ctrl+Enter to the note in the service (${ROUNDS} rounds): p50 ${ms(percentile(sent, 50))}, p95 ${ms(percentile(sent, 95))}`);

  for (let index = 0; index < LISTED; index++) await service.act({ action: "save", category: "미분류", content: `listed ${index}` });
  const asked = performance.now();
  await program.post("main", { kind: "emit", event: "sync-request", payload: null });
  await waitFor(async () => (await storedNotes(program)).length >= LISTED + ROUNDS, { ...poll, what: "the merged store" });
  console.log(`script service, full refresh of ${LISTED + ROUNDS} notes, request to merged store: ${ms(performance.now() - asked)}`);
} finally {
  await program.kill();
  service.stop();
}
