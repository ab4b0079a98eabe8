#!/usr/bin/env node
// Loopback stand-in of the cloud backend and of the web sign-in callback page.
//
//   node tests/standins/backend.mjs [--port N] [--key KEY]
//
// Listens on 127.0.0.1 (port 0 picks a free one), prints {"port": N} on one line when
// ready, and exits when its standard input closes.
//
// What it serves, as the program and the page rely on it:
//   GET  /auth/v1/authorize        the browser's sign-in start; redirects to `redirect_to`
//                                  with a one-shot `code` (or with `error`/`error_description`)
//   GET  /desktop-callback/        the web callback page: sends the browser on to the
//                                  loopback listener with `state` (from `desktop_state`)
//   POST /auth/v1/token?grant_type=pkce           {auth_code, code_verifier}: checks the
//                                  verifier against the challenge (S256); each code works once
//   POST /auth/v1/token?grant_type=refresh_token  {refresh_token}: rotates the refresh token
//   GET  /auth/v1/user             the user of a bearer access token
// Every /auth/v1 request except authorize must carry the `apikey` header.
//
// Control, for tests:
//   POST /__standin/script  {"route": R, "reply": {...}}  queues a reply that replaces
//        the next normal answer of route R ("authorize", "desktop-callback", "token-pkce",
//        "token-refresh", "user"). A reply holds `status` (200), `headers` ({}), and either
//        `json` (any value, sent as JSON), `body` (text, sent as it is) or `hang: true`
//        (never answered). For "authorize", `query` ({key: value}) redirects the browser
//        to `redirect_to` with those pairs instead of a code.
//   GET  /__standin/requests  every request so far, oldest first: {route, method, url,
//        headers, body, status, responseHeaders, response}; `status` is null while hung.
//   POST /__standin/reset     forgets requests, queued replies, codes and tokens.
import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";

const LOOPBACK_CALLBACK = "http://127.0.0.1:53682/callback";
const DRIVE_APPDATA_SCOPE = "https://www.googleapis.com/auth/drive.appdata";

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const port = Number(option("--port", "0"));
const apiKey = option("--key", "test-publishable-key");

const user = {
  id: "00000000-0000-4000-8000-000000000001",
  aud: "authenticated",
  role: "authenticated",
  email: "tester@example.com",
  app_metadata: { provider: "google", providers: ["google"] },
  user_metadata: { full_name: "Test User" },
};

let codes = new Map(); // code -> {challenge}
let accessTokens = new Set();
let refreshTokens = new Set();
let scripted = new Map(); // route -> [reply]
let requests = [];
const hungSockets = new Set();

function token(prefix) {
  return `${prefix}-${randomBytes(18).toString("base64url")}`;
}

function s256(verifier) {
  return createHash("sha256").update(verifier, "ascii").digest("base64url");
}

function newSession({ withProvider }) {
  const access_token = token("access");
  const refresh_token = token("refresh");
  accessTokens.add(access_token);
  refreshTokens.add(refresh_token);
  const session = {
    access_token,
    token_type: "bearer",
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    refresh_token,
    user,
  };
  if (withProvider) {
    session.provider_token = token("google-access");
    session.provider_refresh_token = token("google-refresh");
  }
  return session;
}

function withQuery(url, pairs) {
  const params = new URLSearchParams(pairs).toString();
  return url + (url.includes("?") ? "&" : "?") + params;
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

const CORS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Headers": "apikey, authorization, content-type, x-client-info",
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
};

function json(status, value, headers = {}) {
  return { status, headers, json: value };
}

function redirect(location) {
  return { status: 302, headers: { Location: location }, body: "" };
}

function authError(status, description) {
  return json(status, { error: status === 401 ? "unauthorized" : "invalid_grant", error_description: description });
}

// The normal answers of each route, given the request URL, headers and body text.
const routes = {
  authorize(url) {
    const q = url.searchParams;
    const problems = [];
    if (q.get("provider") !== "google") problems.push("provider");
    if (!q.get("redirect_to")) problems.push("redirect_to");
    if (!/^[A-Za-z0-9_-]{43}$/.test(q.get("code_challenge") ?? "")) problems.push("code_challenge");
    if (q.get("code_challenge_method") !== "s256") problems.push("code_challenge_method");
    if (q.get("scopes") !== DRIVE_APPDATA_SCOPE) problems.push("scopes");
    if (q.get("access_type") !== "offline") problems.push("access_type");
    if (q.get("prompt") !== "consent") problems.push("prompt");
    if (problems.length) return json(400, { error: "invalid_request", error_description: `bad ${problems.join(", ")}` });
    const code = randomBytes(16).toString("hex");
    codes.set(code, { challenge: q.get("code_challenge") });
    return redirect(withQuery(q.get("redirect_to"), { code }));
  },

  "desktop-callback"(url) {
    const q = url.searchParams;
    const forward = { state: q.get("desktop_state") ?? "" };
    for (const key of ["code", "error", "error_description"]) {
      if (q.has(key)) forward[key] = q.get(key);
    }
    return redirect(withQuery(LOOPBACK_CALLBACK, forward));
  },

  "token-pkce"(url, headers, body) {
    const request = parseJson(body);
    const flow = codes.get(request?.auth_code);
    codes.delete(request?.auth_code);
    if (!flow) return authError(404, "invalid flow state, no valid flow state found");
    if (typeof request.code_verifier !== "string" || s256(request.code_verifier) !== flow.challenge) {
      return authError(400, "code challenge does not match previously saved code verifier");
    }
    return json(200, newSession({ withProvider: true }));
  },

  "token-refresh"(url, headers, body) {
    const presented = parseJson(body)?.refresh_token;
    if (!refreshTokens.delete(presented)) return authError(400, "Invalid Refresh Token: Refresh Token Not Found");
    return json(200, newSession({ withProvider: false }));
  },

  user(url, headers) {
    const bearer = /^Bearer (.*)$/s.exec(headers.authorization ?? "")?.[1];
    if (bearer === undefined || !accessTokens.has(bearer)) {
      return json(401, { code: 401, error_code: "bad_jwt", msg: "invalid JWT: unable to parse or verify signature" });
    }
    return json(200, user);
  },
};

function routeOf(method, url) {
  const path = url.pathname;
  if (method === "GET" && path === "/auth/v1/authorize") return "authorize";
  if (method === "GET" && path === "/desktop-callback/") return "desktop-callback";
  if (method === "POST" && path === "/auth/v1/token") {
    const grant = url.searchParams.get("grant_type");
    if (grant === "pkce") return "token-pkce";
    if (grant === "refresh_token") return "token-refresh";
  }
  if (method === "GET" && path === "/auth/v1/user") return "user";
  return undefined;
}

function send(res, reply, logged) {
  const headers = { ...CORS, ...(reply.headers ?? {}) };
  let body = reply.body ?? "";
  if (reply.json !== undefined) {
    body = JSON.stringify(reply.json);
    headers["Content-Type"] ??= "application/json";
  }
  const status = reply.status ?? 200;
  if (logged) Object.assign(logged, { status, responseHeaders: headers, response: body });
  res.writeHead(status, headers);
  res.end(body);
}

async function control(req, res, url) {
  const body = await readBody(req);
  if (url.pathname === "/__standin/script" && req.method === "POST") {
    const { route, reply } = parseJson(body) ?? {};
    if (!(route in routes) || typeof reply !== "object") return send(res, json(400, { error: "need route and reply" }));
    if (!scripted.has(route)) scripted.set(route, []);
    scripted.get(route).push(reply);
    return send(res, json(200, { queued: scripted.get(route).length }));
  }
  if (url.pathname === "/__standin/requests" && req.method === "GET") return send(res, json(200, requests));
  if (url.pathname === "/__standin/reset" && req.method === "POST") {
    codes = new Map();
    accessTokens = new Set();
    refreshTokens = new Set();
    scripted = new Map();
    requests = [];
    return send(res, json(200, {}));
  }
  return send(res, json(404, { error: "unknown control" }));
}

const server = createServer(async (req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  if (url.pathname.startsWith("/__standin/")) return control(req, res, url);
  if (req.method === "OPTIONS") return send(res, { status: 204 });

  const body = await readBody(req);
  const route = routeOf(req.method, url);
  const logged = { route: route ?? null, method: req.method, url: req.url, headers: req.headers, body, status: null };
  requests.push(logged);
  if (!route) return send(res, json(404, { msg: "not found" }), logged);

  const reply = scripted.get(route)?.shift();
  if (reply?.hang) {
    hungSockets.add(req.socket);
    req.socket.on("close", () => hungSockets.delete(req.socket));
    return;
  }
  if (route === "authorize" && reply?.query) {
    return send(res, redirect(withQuery(url.searchParams.get("redirect_to") ?? "", reply.query)), logged);
  }
  if (reply) return send(res, reply, logged);
  if (route !== "authorize" && route !== "desktop-callback" && req.headers.apikey !== apiKey) {
    return send(res, json(401, { message: "Invalid API key" }), logged);
  }
  return send(res, routes[route](url, req.headers, body), logged);
});

server.listen(port, "127.0.0.1", () => {
  process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
});

process.stdin.on("close", () => {
  for (const socket of hungSockets) socket.destroy();
  process.exit(0);
});
process.stdin.resume();
