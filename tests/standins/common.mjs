// What the loopback stand-ins share: command-line options, request bodies, JSON, the
// cross-origin answers a browser page needs, held requests and the ready/exit protocol.

/** The value after `--name` on the command line, or `fallback`. */
export function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

/** Every value given after `--name` (the option may repeat). */
export function options(name) {
  const values = [];
  process.argv.forEach((arg, at) => {
    if (arg === name && at + 1 < process.argv.length) values.push(process.argv[at + 1]);
  });
  return values;
}

export function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

export function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * Cross-origin headers for a request: the page's origin (and any given with --origin) is
 * allowed by name, as the real services allow a registered origin; other origins get none,
 * so a browser refuses the answer.
 */
export function corsHeaders(req, allowedOrigins, { methods, headers }) {
  const origin = req.headers.origin;
  if (!origin || !allowedOrigins.includes(origin)) return {};
  return {
    "Access-Control-Allow-Origin": origin,
    "Access-Control-Allow-Headers": headers,
    "Access-Control-Allow-Methods": methods,
    "Access-Control-Max-Age": "600",
    Vary: "Origin",
  };
}

/** The origins a stand-in answers cross-origin requests for: the page's own and any --origin. */
export function allowedOrigins() {
  return ["plumquill://localhost", ...options("--origin")];
}

/** Requests held under a name until the test releases that name. */
export class Holds {
  constructor() {
    this.waiting = new Map(); // name -> [resolve]
    this.released = new Set();
  }

  wait(name) {
    if (this.released.has(name)) return Promise.resolve();
    return new Promise((resolve) => {
      if (!this.waiting.has(name)) this.waiting.set(name, []);
      this.waiting.get(name).push(resolve);
    });
  }

  /** Lets every request held under `name` go on, and those that arrive later too. */
  release(name) {
    this.released.add(name);
    for (const resolve of this.waiting.get(name) ?? []) resolve();
    this.waiting.delete(name);
  }

  /** The names that have requests waiting now. */
  held() {
    return [...this.waiting.keys()];
  }

  reset() {
    for (const name of this.held()) this.release(name);
    this.released.clear();
  }
}

/** Listens on 127.0.0.1, prints {"port": N} when ready, exits when standard input closes. */
export function serve(server, port, onExit = () => {}) {
  // Idle connections stay open for the whole test: a client reusing one never meets it closing.
  server.keepAliveTimeout = 600_000;
  server.headersTimeout = 610_000;
  server.listen(port, "127.0.0.1", () => {
    process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
  });
  process.stdin.on("close", () => {
    onExit();
    process.exit(0);
  });
  process.stdin.resume();
}
