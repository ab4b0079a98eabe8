// A system with no web browser: connecting the Google account says that signing in needs one.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { makeProfile, startMain, waitFor } from "./lib/program.mjs";

/** The system's data folders without its applications: no program takes a web address. */
function dataFoldersWithoutApplications(profile) {
  const folder = path.join(profile.root, "share");
  fs.mkdirSync(folder);
  for (const entry of fs.readdirSync("/usr/share")) {
    if (entry !== "applications") fs.symlinkSync(path.join("/usr/share", entry), path.join(folder, entry));
  }
  return folder;
}

test("with no web browser, connecting the account says that signing in needs one", async () => {
  const profile = makeProfile();
  fs.rmSync(path.join(profile.data, "applications"), { recursive: true });
  fs.rmSync(path.join(profile.config, "mimeapps.list"));
  const empty = path.join(profile.root, "no-config");
  fs.mkdirSync(empty);
  const program = await startMain({ profile, env: { XDG_DATA_DIRS: dataFoldersWithoutApplications(profile), XDG_CONFIG_DIRS: empty } });
  try {
    await program.open("viewer");
    await program.started("viewer");
    await program.eval("viewer", 'document.getElementById("cloudConnectButton").click(); return true;');
    const status = () => program.eval("viewer", 'return document.getElementById("cloudAccountStatus").textContent;');
    const said = await waitFor(async () => (await status()).startsWith("연결 실패") && status(), { what: "the connection to fail" });
    assert.equal(said, "연결 실패 · 웹 브라우저를 찾을 수 없습니다. Google 계정으로 로그인하려면 웹 브라우저가 필요합니다.");
  } finally {
    await program.kill();
  }
});
