// A second local account, for tests of what another user of the same computer can do to
// ours: the native tests' own (tests/support/other_user.h), made with useradd when the tests
// run as root and kept for later runs; none without root.
import { execFileSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

export const NO_OTHER_USER = "a second local account needs root (useradd)";
const NAME = "plumquill-test-other";

function lookUp() {
  try {
    const [, , uid, gid] = execFileSync("getent", ["passwd", NAME], { encoding: "utf8" }).split(":");
    return { uid: Number(uid), gid: Number(gid) };
  } catch {
    return null;
  }
}

/** The account's uid and gid, or null without root. */
export async function otherUser() {
  if (process.getuid() !== 0) return null;
  for (let attempt = 0; attempt < 100; attempt += 1) {
    const found = lookUp();
    if (found) return found;
    // Test runs side by side may ask at once: useradd refuses while another holds its lock,
    // and fails when the other made the account first; both are tried again.
    try {
      execFileSync("useradd", ["--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", NAME], {
        stdio: "ignore",
      });
    } catch {}
    await sleep(50);
  }
  return null;
}
