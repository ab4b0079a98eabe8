// The user's script web app for the real program: the stand-in (tests/standins/script_service.mjs)
// over https with a certificate authority made for this run, and the test transport file that
// sends plumquill-e2e's connections for the service's two hosts to it. The program verifies
// the stand-in's certificate against that authority like any other server's.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const STANDIN = fileURLToPath(new URL("../../standins/script_service.mjs", import.meta.url));

export const TOKEN = "stand-in-token-0123456789abcdef0123";

const openssl = (dir, ...args) => execFileSync("openssl", args, { cwd: dir, stdio: "ignore" });
const EC_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"];

function makeAuthority(dir, name) {
  openssl(dir, "req", "-x509", ...EC_KEY, "-days", "2", "-keyout", `${name}.key`, "-out", `${name}.pem`,
    "-subj", `/CN=PlumQuill e2e ${name}`, "-addext", "basicConstraints=critical,CA:TRUE",
    "-addext", "keyUsage=critical,keyCertSign,cRLSign");
}

/** A certificate authority and a server certificate for the service's host names. */
function makeCertificates(dir) {
  makeAuthority(dir, "ca");
  fs.writeFileSync(path.join(dir, "server.ext"),
    "subjectAltName=DNS:script.google.com,DNS:script.googleusercontent.com\nbasicConstraints=CA:FALSE\n" +
    "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
  openssl(dir, "req", ...EC_KEY, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=script.google.com");
  openssl(dir, "x509", "-req", "-days", "2", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "server.pem", "-extfile", "server.ext");
}

function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = "";
    stream.on("data", (chunk) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end));
    });
    stream.on("end", () => reject(new Error("the script service stand-in ended before it was ready")));
  });
}

/** Starts the stand-in; `deployment` names the store this test uses. With `trusted` false the
 *  program is told to trust another authority than the one that signed the stand-in's
 *  certificate, as when something else answers for the service's host. */
export async function startScriptService({ deployment = `e2e-${process.pid}-${Date.now()}`, trusted = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "plumquill-script-service-"));
  makeCertificates(dir);
  if (!trusted) makeAuthority(dir, "other");
  const child = spawn(process.execPath, [STANDIN, "--cert", path.join(dir, "server.pem"), "--key", path.join(dir, "server.key"),
    "--token", TOKEN, "--echo-origin", "https://script.googleusercontent.com"], { stdio: ["pipe", "pipe", "inherit"] });
  const ports = JSON.parse(await firstLine(child.stdout));
  const transport = path.join(dir, "transport.json");
  fs.writeFileSync(transport, JSON.stringify({
    connectTo: [`script.google.com:443:127.0.0.1:${ports.web}`, `script.googleusercontent.com:443:127.0.0.1:${ports.echo}`],
    caFile: path.join(dir, trusted ? "ca.pem" : "other.pem"),
  }));

  const control = async (method, route, body) => {
    const response = await fetch(`http://127.0.0.1:${ports.control}${route}`, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return response.json();
  };

  return {
    url: `https://script.google.com/macros/s/${deployment}/exec`,
    token: TOKEN,
    /** The program's flag that sends its connections here. */
    transportFlag: `--test-transport=${transport}`,
    /** The deployment's notes, trash, categories and files. */
    state: () => control("GET", `/state?deployment=${encodeURIComponent(deployment)}`),
    /** Every request the stand-in received, oldest first. */
    requests: () => control("GET", "/requests"),
    /** Queues replies for the web app's path in place of those still queued ([] lets the
     *  service answer again). */
    replies: (rules) => control("POST", "/rules", { path: new URL(`https://script.google.com/macros/s/${deployment}/exec`).pathname, rules, replace: true }),
    /** From now on every POST waits `delay` [min, max] ms and a share `failures` of them fails
     *  with an error page, the service doing nothing; a share `lost` is done and then fails
     *  the same way ({} for calm weather). */
    weather: ({ delay = [0, 0], failures = 0, lost = 0, seed = 1 } = {}) =>
      control("POST", "/weather", { path: new URL(`https://script.google.com/macros/s/${deployment}/exec`).pathname, delay, failures, lost, seed }),
    /** Lets the requests held under that name go on. */
    release: (name) => control("POST", "/release", { name }),
    /** One request as another device sends it (the token added); answers the service's reply. */
    act: (request) => control("POST", "/act", { deployment, request: { token: TOKEN, ...request } }),
    stop() {
      child.stdin.end();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Keeps the service's address and token in main's settings, as the user enters them, and,
 *  when given, these notes and this queue in its store, as a profile holds them. */
export function useScriptService(program, service, { notes, queue } = {}) {
  const items = { "plumquill-web-app-url": service.url, "plumquill-api-token": service.token };
  if (notes) items["plumquill-notes-store-v1"] = JSON.stringify(notes);
  if (queue) items["plumquill-sync-queue-v1"] = JSON.stringify(queue);
  return program.eval(
    "main",
    `for (const [key, value] of Object.entries(${JSON.stringify(items)})) localStorage.setItem(key, value);
     return true;`,
  );
}
