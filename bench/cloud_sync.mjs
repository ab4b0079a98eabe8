// The Google Drive synchronisation in the program built against the cloud stand-ins: from
// Ctrl+Enter until the note is in the Drive data file, p50 and p95 over the rounds; a
// background pass that finds nothing changed; then another device's data file of many notes,
// from the sync-now click until the merged store is written.
import { setTimeout as sleep } from "node:timers/promises";

import { cloudProfile, startCloudStandins, STANDIN_PROGRAM } from "../tests/e2e/lib/cloud.mjs";
import { press } from "../tests/e2e/lib/desktop.mjs";
import { startProgram, waitFor } from "../tests/e2e/lib/program.mjs";
import { storedNotes, typeQuickNote } from "../tests/e2e/lib/quick_note.mjs";
import { record } from "./report.mjs";
import { percentile } from "./stats.mjs";

const ROUNDS = 10;
const REMOTE = 1000;
const ms = (value) => `${value.toFixed(0)} ms`;
const poll = { interval: 2, timeout: 60_000 };

const standins = await startCloudStandins();
const program = await startProgram({ profile: cloudProfile(), binary: STANDIN_PROGRAM });
const accountLine = () => program.eval("viewer", 'return document.getElementById("cloudAccountStatus").textContent;');
const dataFile = async () => (await standins.drive.files()).find((file) => file.name === "plumquill-data.json");
try {
  for (const label of ["main", "viewer"]) {
    if (label === "viewer") await program.open("viewer");
    await program.started(label);
  }
  await program.eval("viewer", 'document.getElementById("cloudConnectButton").click(); return true;');
  await waitFor(async () => (await accountLine()) === "Google 계정 연결 및 기존 PC 메모 합치기가 완료됐습니다.", { ...poll, what: "the connection" });

  const sent = [];
  for (let round = 0; round < ROUNDS; round++) {
    await sleep(400);
    const text = `round ${round} to Google Drive`;
    await typeQuickNote(program, text, poll);
    const saved = performance.now();
    press("ctrl+Return");
    await waitFor(async () => JSON.parse((await dataFile()).content).notes.some((note) => note.content === text), {
      ...poll,
      what: "the note in the data file",
    });
    sent.push(performance.now() - saved);
    await waitFor(async () => (await program.window("main"))?.visible === false, { ...poll, what: "main hidden" });
  }
  console.log(`Google Drive, Ctrl+Enter to the note in the data file (${ROUNDS} rounds): p50 ${ms(percentile(sent, 50))}, p95 ${ms(percentile(sent, 95))}`);
  record({ figure: "Google Drive: Ctrl+Enter to the note in the data file, p95", value: percentile(sent, 95) });

  await sleep(6000); // the queue's drain and every pass it started are over
  const before = (await standins.drive.requests()).length;
  await program.post("main", { kind: "emit", event: "sync-request", payload: null });
  await sleep(3000);
  const routes = (await standins.drive.requests()).slice(before).map((request) => request.route);
  console.log(`Google Drive, a background pass with nothing changed: Drive requests ${JSON.stringify(routes)}`);

  const file = await dataFile();
  const snapshot = JSON.parse(file.content);
  const template = snapshot.notes[0];
  for (let index = 0; index < REMOTE; index++) {
    snapshot.notes.push({ ...template, id: `phone-${index}`, content: `from the phone ${index}`, revision: 1 });
  }
  await standins.drive.write(file.id, snapshot);
  const asked = performance.now();
  await program.eval("viewer", 'document.getElementById("cloudSyncNowButton").click(); return true;');
  await waitFor(async () => (await storedNotes(program)).length >= REMOTE + ROUNDS, { ...poll, what: "the merged store" });
  const merged = performance.now() - asked;
  console.log(`Google Drive, another device's ${REMOTE + ROUNDS} notes, sync now to merged store: ${ms(merged)}`);
  record({ figure: `Google Drive: sync now to a merged store of ${REMOTE + ROUNDS} notes`, value: merged });
} finally {
  await program.kill();
  standins.stop();
}
