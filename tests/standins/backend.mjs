#!/usr/bin/env node
// Loopback stand-in of the cloud backend and of the web sign-in callback page.
//
//   node tests/standins/backend.mjs [--port N] [--key KEY] [--google-secret S] [--origin O]...
//
// Listens on 127.0.0.1 (port 0 picks a free one), prints {"port": N} on one line when
// ready, and exits when its standard input closes. Cross-origin requests are answered for
// the page's origin plumquill://localhost and any --origin.
//
// What it serves, as the program and the page rely on it (routes in brackets):
//   GET  /auth/v1/authorize        [authorize] the browser's sign-in start; redirects to
//                                  `redirect_to` with a one-shot `code` (or with `error`)
//   GET  /desktop-callback/        [desktop-callback] the web callback page: sends the
//                                  browser on to the loopback listener with `state`
//   POST /auth/v1/token?grant_type=pkce           [token-pkce] {auth_code, code_verifier}:
//                                  checks the verifier (S256); each code works once
//   POST /auth/v1/token?grant_type=refresh_token  [token-refresh] {refresh_token}: rotates
//                                  the refresh token (the old one stops working); as the
//                                  real backend's reuse interval allows, the token just
//                                  rotated away is answered once more for 10 s, with the
//                                  token that replaced it, so a client that died before it
//                                  kept the answer can still refresh
//   GET  /auth/v1/user             [user] the user of a bearer access token
//   POST /functions/v1/plumquill-drive  [function-ACTION] {action, ...} with a bearer access
//        token, answered {success, data, usage} or {success: false, error}:
//          register {providerRefreshToken}  keeps the Google refresh token of a sign-in
//          driveAccess                      {accessToken, expiresAt}: a Google token that the
//                                           Drive stand-in accepts (after register only)
//          attachmentTicket {bytes}         admits one upload of 1 to 10,485,760 bytes
//          mutationTicket                   admits one data-file upload
//        `usage` counts the day's requests, mutations, attachments and uploaded bytes against
//        the limits; `warning` is true from 80 % of any limit, and a ticket past a limit is
//        refused with 429.
//   POST /rest/v1/rpc/plumquill_client_try_acquire_sync_lock  [rpc-acquire] {p_lock_id,
//        p_ttl_seconds}: true when the account's lock is free, expired or already this id's
//   POST /rest/v1/rpc/plumquill_client_release_sync_lock      [rpc-release] {p_lock_id}
// Every request except authorize and the callback page must carry the `apikey` header.
//
// Control, for tests:
//   POST /__standin/script  {"route": R, "reply": {...}}  queues a reply that replaces
//        the next normal answer of route R. A reply holds `status` (200), `headers` ({}),
//        and either `json` (any value, sent as JSON), `body` (text, sent as it is),
//        `hang: true` (never answered) or `hold: NAME` (the normal answer once NAME is
//        released). For "authorize", `query` ({key: value}) redirects the browser to
//        `redirect_to` with those pairs instead of a code.
//   POST /__standin/release {"name": NAME}   lets held requests go on
//   POST /__standin/lock {"hold": true, "ttlSeconds": N} another device takes the sync lock
//        (it must be free); {"release": true} frees it whoever holds it
//   GET  /__standin/state     {lock, registered (the kept Google refresh token or null), usage}
//   POST /__standin/limits    {requestsPerDay, mutationsPerDay, attachmentsPerDay,
//                              uploadBytesPerDay}: any of them, replacing the defaults
//   POST /__standin/expire-access  every access token issued so far stops working
//   GET  /__standin/requests  every request so far, oldest first: {route, method, url,
//        headers, body, status, responseHeaders, response}; `status` is null while hung.
//   POST /__standin/reset     forgets requests, queued replies, codes, tokens, the
//        registration, the lock and the day's usage.
import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";

import { allowedOrigins, corsHeaders, Holds, option, parseJson, readBody, serve } from "./common.mjs";
import { DEFAULT_GOOGLE_SECRET, mintGoogleToken } from "./google_token.mjs";
import { STANDIN_USER as user } from "./backend_user.mjs";

const LOOPBACK_CALLBACK = "http://127.0.0.1:53682/callback";
const DRIVE_APPDATA_SCOPE = "https://www.googleapis.com/auth/drive.appdata";
const FUNCTION_PATH = "/functions/v1/plumquill-drive";
const LOCK_PROCEDURES = {
  plumquill_client_try_acquire_sync_lock: "rpc-acquire",
  plumquill_client_release_sync_lock: "rpc-release",
};
const ATTACHMENT_LIMIT = 10 * 1024 * 1024;
const GOOGLE_TOKEN_LIFETIME = 3600 * 1000;
const REFRESH_REUSE_INTERVAL_MS = 10_000;
const DEFAULT_LIMITS = {
  requestsPerDay: 5000,
  mutationsPerDay: 1000,
  attachmentsPerDay: 200,
  uploadBytesPerDay: 100 * 1024 * 1024,
};
const WARNING_SHARE = 0.8;

const port = Number(option("--port", "0"));
const apiKey = option("--key", "test-publishable-key");
const googleSecret = option("--google-secret", DEFAULT_GOOGLE_SECRET);
const origins = allowedOrigins();
const CORS = { methods: "GET, POST, OPTIONS", headers: "apikey, authorization, content-type, x-client-info" };

let codes; // code -> {challenge}
let accessTokens;
let refreshTokens;
let rotatedAway; // refresh token -> {by: the token that replaced it, at: ms}
let providerRefreshTokens; // issued at sign-in; `register` accepts only these
let registered; // the Google refresh token the account registered, or null
let lock; // {lockId, expiresAt} or null
let limits;
let usage;
let scripted; // route -> [reply]
let requests;
const holds = new Holds();
const hungSockets = new Set();

function reset() {
  codes = new Map();
  accessTokens = new Set();
  refreshTokens = new Set();
  rotatedAway = new Map();
  providerRefreshTokens = new Set();
  registered = null;
  lock = null;
  limits = { ...DEFAULT_LIMITS };
  usage = { dailyRequests: 0, dailyMutations: 0, dailyAttachments: 0, dailyUploadBytes: 0 };
  scripted = new Map();
  requests = [];
  holds.reset();
}
reset();

function token(prefix) {
  return `${prefix}-${randomBytes(18).toString("base64url")}`;
}

function s256(verifier) {
  return createHash("sha256").update(verifier, "ascii").digest("base64url");
}

function newSession({ withProvider, refresh_token = token("refresh") }) {
  const access_token = token("access");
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
    session.provider_token = mintGoogleToken(user.id, Date.now() + GOOGLE_TOKEN_LIFETIME, googleSecret);
    session.provider_refresh_token = token("google-refresh");
    providerRefreshTokens.add(session.provider_refresh_token);
  }
  return session;
}

function withQuery(url, pairs) {
  const params = new URLSearchParams(pairs).toString();
  return url + (url.includes("?") ? "&" : "?") + params;
}

function json(status, value, headers = {}) {
  return { status, headers, json: value };
}

function redirect(location) {
  return { status: 302, headers: { Location: location }, body: "" };
}

function authError(status, description) {
  return json(status, { error: status === 401 ? "unauthorized" : "invalid_grant", error_description: description });
}

function bearerValid(headers) {
  const bearer = /^Bearer (.*)$/s.exec(headers.authorization ?? "")?.[1];
  return bearer !== undefined && accessTokens.has(bearer);
}

// ---- the function's actions ----

function usageReport() {
  const shares = [
    usage.dailyRequests / limits.requestsPerDay,
    usage.dailyMutations / limits.mutationsPerDay,
    usage.dailyAttachments / limits.attachmentsPerDay,
    usage.dailyUploadBytes / limits.uploadBytesPerDay,
  ];
  return { warning: shares.some((share) => share >= WARNING_SHARE), ...usage, limits: { ...limits } };
}

const refused = (status, error) => json(status, { success: false, error });
const done = (data) => json(200, { success: true, data, usage: usageReport() });

const actions = {
  register(request) {
    const given = request.providerRefreshToken;
    if (typeof given !== "string" || !providerRefreshTokens.has(given)) return refused(400, "invalid provider refresh token");
    registered = given;
    return done({ registered: true });
  },

  driveAccess() {
    if (!registered) return refused(400, "Google Drive access is not registered for this account");
    const expiresAt = Date.now() + GOOGLE_TOKEN_LIFETIME;
    return done({ accessToken: mintGoogleToken(user.id, expiresAt, googleSecret), expiresAt });
  },

  attachmentTicket(request) {
    const bytes = request.bytes;
    if (!Number.isInteger(bytes) || bytes < 1 || bytes > ATTACHMENT_LIMIT) return refused(400, "attachment size out of range");
    if (usage.dailyAttachments + 1 > limits.attachmentsPerDay) return refused(429, "daily attachment limit reached");
    if (usage.dailyUploadBytes + bytes > limits.uploadBytesPerDay) return refused(429, "daily upload limit reached");
    usage.dailyAttachments += 1;
    usage.dailyUploadBytes += bytes;
    return done({ admitted: true });
  },

  mutationTicket() {
    if (usage.dailyMutations + 1 > limits.mutationsPerDay) return refused(429, "daily mutation limit reached");
    usage.dailyMutations += 1;
    return done({ admitted: true });
  },
};

function callFunction(headers, body) {
  if (!bearerValid(headers)) return json(401, { code: 401, message: "Invalid JWT" });
  const request = parseJson(body);
  const action = actions[request?.action];
  if (!action) return refused(400, "unknown action");
  if (usage.dailyRequests + 1 > limits.requestsPerDay) return refused(429, "daily request limit reached");
  usage.dailyRequests += 1;
  return action(request);
}

// ---- the sync lock procedures ----

const lockHeld = () => lock !== null && lock.expiresAt > Date.now();

const procedures = {
  "rpc-acquire"(params) {
    const { p_lock_id: lockId, p_ttl_seconds: ttl } = params ?? {};
    if (typeof lockId !== "string" || !lockId || typeof ttl !== "number" || !(ttl > 0)) {
      return json(400, { code: "22023", message: "invalid lock parameters" });
    }
    if (lockHeld() && lock.lockId !== lockId) return json(200, false);
    lock = { lockId, expiresAt: Date.now() + ttl * 1000 };
    return json(200, true);
  },

  "rpc-release"(params) {
    if (lock && lock.lockId === params?.p_lock_id) lock = null;
    return { status: 204, body: "" };
  },
};

function callProcedure(route, headers, body) {
  if (!bearerValid(headers)) return json(401, { code: "PGRST301", message: "JWT expired" });
  return procedures[route](parseJson(body));
}

// ---- routes ----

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
    if (refreshTokens.delete(presented)) {
      const session = newSession({ withProvider: false });
      rotatedAway.set(presented, { by: session.refresh_token, at: Date.now() });
      return json(200, session);
    }
    const rotation = rotatedAway.get(presented);
    if (rotation && refreshTokens.has(rotation.by) && Date.now() - rotation.at <= REFRESH_REUSE_INTERVAL_MS) {
      return json(200, newSession({ withProvider: false, refresh_token: rotation.by }));
    }
    return authError(400, "Invalid Refresh Token: Refresh Token Not Found");
  },

  user(url, headers) {
    if (!bearerValid(headers)) {
      return json(401, { code: 401, error_code: "bad_jwt", msg: "invalid JWT: unable to parse or verify signature" });
    }
    return json(200, user);
  },
};
for (const action of Object.keys(actions)) routes[`function-${action}`] = (url, headers, body) => callFunction(headers, body);
for (const route of Object.values(LOCK_PROCEDURES)) routes[route] = (url, headers, body) => callProcedure(route, headers, body);

function routeOf(method, url, body) {
  const path = url.pathname;
  if (method === "GET" && path === "/auth/v1/authorize") return "authorize";
  if (method === "GET" && path === "/desktop-callback/") return "desktop-callback";
  if (method === "POST" && path === "/auth/v1/token") {
    const grant = url.searchParams.get("grant_type");
    if (grant === "pkce") return "token-pkce";
    if (grant === "refresh_token") return "token-refresh";
  }
  if (method === "GET" && path === "/auth/v1/user") return "user";
  if (method === "POST" && path === FUNCTION_PATH) {
    const action = parseJson(body)?.action;
    return typeof action === "string" && action in actions ? `function-${action}` : "function";
  }
  if (method === "POST" && path.startsWith("/rest/v1/rpc/")) return LOCK_PROCEDURES[path.slice("/rest/v1/rpc/".length)] ?? "rpc";
  return undefined;
}

function unknownRoute(route, url) {
  if (route === "function") return refused(400, "unknown action");
  if (route === "rpc") {
    const name = url.pathname.slice("/rest/v1/rpc/".length);
    return json(404, { code: "PGRST202", message: `Could not find the function public.${name} in the schema cache` });
  }
  return json(404, { msg: "not found" });
}

function send(req, res, reply, logged) {
  const headers = { ...corsHeaders(req, origins, CORS), ...(reply.headers ?? {}) };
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
  const body = parseJson((await readBody(req)).toString("utf8"));
  const answer = (reply) => send(req, res, reply);
  const path = url.pathname;
  if (path === "/__standin/script" && req.method === "POST") {
    const { route, reply } = body ?? {};
    if (!(route in routes) || typeof reply !== "object") return answer(json(400, { error: "need route and reply" }));
    if (!scripted.has(route)) scripted.set(route, []);
    scripted.get(route).push(reply);
    return answer(json(200, { queued: scripted.get(route).length }));
  }
  if (path === "/__standin/release" && req.method === "POST") {
    holds.release(String(body?.name));
    return answer(json(200, {}));
  }
  if (path === "/__standin/lock" && req.method === "POST") {
    if (body?.release) {
      lock = null;
      return answer(json(200, {}));
    }
    if (lockHeld()) return answer(json(409, { error: "the lock is held" }));
    lock = { lockId: "other-device", expiresAt: Date.now() + Number(body?.ttlSeconds ?? 90) * 1000 };
    return answer(json(200, lock));
  }
  if (path === "/__standin/state" && req.method === "GET") {
    return answer(json(200, { lock: lockHeld() ? lock : null, registered, usage: usageReport() }));
  }
  if (path === "/__standin/limits" && req.method === "POST") {
    for (const key of Object.keys(DEFAULT_LIMITS)) if (typeof body?.[key] === "number") limits[key] = body[key];
    return answer(json(200, limits));
  }
  if (path === "/__standin/expire-access" && req.method === "POST") {
    accessTokens = new Set();
    return answer(json(200, {}));
  }
  if (path === "/__standin/requests" && req.method === "GET") return answer(json(200, requests));
  if (path === "/__standin/reset" && req.method === "POST") {
    reset();
    return answer(json(200, {}));
  }
  return answer(json(404, { error: "unknown control" }));
}

const server = createServer(async (req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  if (url.pathname.startsWith("/__standin/")) return control(req, res, url);
  if (req.method === "OPTIONS") return send(req, res, { status: 204 });

  const body = (await readBody(req)).toString("utf8");
  const route = routeOf(req.method, url, body);
  const logged = { route: route ?? null, method: req.method, url: req.url, headers: req.headers, body, status: null };
  requests.push(logged);
  if (!route) return send(req, res, json(404, { msg: "not found" }), logged);

  const reply = scripted.get(route)?.shift();
  if (reply?.hang) {
    hungSockets.add(req.socket);
    req.socket.on("close", () => hungSockets.delete(req.socket));
    return;
  }
  if (reply?.hold) await holds.wait(reply.hold);
  if (route === "authorize" && reply?.query) {
    return send(req, res, redirect(withQuery(url.searchParams.get("redirect_to") ?? "", reply.query)), logged);
  }
  if (reply && !reply.hold) return send(req, res, reply, logged);
  if (route !== "authorize" && route !== "desktop-callback" && req.headers.apikey !== apiKey) {
    return send(req, res, json(401, { message: "Invalid API key" }), logged);
  }
  if (!(route in routes)) return send(req, res, unknownRoute(route, url), logged);
  return send(req, res, routes[route](url, req.headers, body), logged);
});

serve(server, port, () => {
  for (const socket of hungSockets) socket.destroy();
});
