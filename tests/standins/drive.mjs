#!/usr/bin/env node
// Loopback stand-in of the Google Drive v3 files API, as an app with the drive.appdata
// scope sees it: every file lives in the application-data folder of its user.
//
//   node tests/standins/drive.mjs [--port N] [--google-secret S] [--origin O]...
//
// Listens on 127.0.0.1 (port 0 picks a free one), prints {"port": N} when ready and exits
// when its standard input closes. Requests carry `Authorization: Bearer <token>` with a
// token the backend stand-in minted for `driveAccess` (google_token.mjs); anything else is
// answered 401 the way Drive answers it. Cross-origin requests are answered for the page's
// origin plumquill://localhost and any --origin.
//
// What it serves (routes in brackets), with Drive's shapes: `version` and `size` as decimal
// texts, times as RFC 3339 texts with milliseconds, `fields` selecting the members of the
// answer (without it, Drive's defaults: kind, id, name, mimeType), errors as
// {"error": {"code", "message", "errors": [...]}}:
//   GET   /drive/v3/files                 [list]   `spaces`, `q` (clauses joined by "and":
//         name = '…', mimeType = '…', trashed = true|false, '…' in parents), `orderBy`
//         (createdTime, modifiedTime or name, each with an optional " desc"), `pageSize`,
//         `pageToken`, `fields`
//   GET   /drive/v3/files/ID              [get]    metadata; with `alt=media` [media] the content
//   POST  /upload/drive/v3/files?uploadType=multipart        [create]  multipart/related:
//         metadata JSON, then the content; `parents` must be ["appDataFolder"]
//   PATCH /upload/drive/v3/files/ID?uploadType=media         [update]  the new content
//   DELETE /drive/v3/files/ID             [delete] the file, answered 204 without a body
// Each change of a file raises its `version` by one and sets `modifiedTime`.
//
// Control, for tests (JSON bodies):
//   POST /__standin/rules {"rules": [RULE, …]}   queued; a request takes the first rule of
//        its route (and file name, when the rule names one). A RULE is {"route": R,
//        "file": NAME?, "times": N (1), and any of: "hold": NAME (wait for /release),
//        "change": {"name": NAME, "content": TEXT | VALUE} (another device writes that
//        file, creating it when missing, before the request is answered), "reply":
//        {"status", "json" | "body", "headers"} (answered instead of Drive)}
//   POST /__standin/release {"name": NAME}      lets held requests go on
//   GET  /__standin/files                       every file with its metadata and `content` text
//   POST /__standin/files {"name", "content", "mimeType"?, "createdTime"?}   another device
//        creates a file (made at `createdTime`, an RFC 3339 text, when given)
//   PUT  /__standin/files/ID {"content"}        another device writes a file
//   DELETE /__standin/files/ID                  another device deletes a file
//   GET  /__standin/requests                    every request so far, oldest first
//   POST /__standin/reset                       forgets files, rules, holds and requests
// A `content` that is not a text is stored as JSON with two-space indentation.
import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";

import { allowedOrigins, corsHeaders, Holds, option, parseJson, readBody, serve } from "./common.mjs";
import { DEFAULT_GOOGLE_SECRET, verifyGoogleToken } from "./google_token.mjs";
import { STANDIN_USER_ID } from "./backend_user.mjs";

const port = Number(option("--port", "0"));
const secret = option("--google-secret", DEFAULT_GOOGLE_SECRET);
const origins = allowedOrigins();
const CORS = { methods: "GET, POST, PATCH, DELETE, OPTIONS", headers: "authorization, content-type" };
const FIELDS = new Set([
  "kind", "id", "name", "mimeType", "description", "parents", "spaces", "trashed",
  "version", "size", "createdTime", "modifiedTime", "md5Checksum",
]);
const DEFAULT_FIELDS = "kind,id,name,mimeType";

let files = new Map(); // id -> file
let rules = [];
let requests = [];
const holds = new Holds();

// ---- Drive's errors ----

function driveError(status, message, reason, extra = {}) {
  return {
    status,
    json: { error: { code: status, message, errors: [{ message, domain: "global", reason, ...extra }] } },
  };
}
const notFound = (id) => driveError(404, `File not found: ${id}.`, "notFound", { locationType: "parameter", location: "fileId" });
const invalid = (message, location) => driveError(400, message, "invalid", { locationType: "parameter", location });
const unauthenticated = () => {
  const reply = driveError(
    401,
    "Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid authentication credential.",
    "authError",
    { locationType: "header", location: "Authorization" },
  );
  reply.json.error.errors[0].message = "Invalid Credentials";
  reply.json.error.status = "UNAUTHENTICATED";
  return reply;
};
const insufficientScope = () =>
  driveError(403, "Request had insufficient authentication scopes.", "insufficientPermissions");

// ---- files ----

function newId() {
  return `1${randomBytes(24).toString("base64url")}`;
}

function contentBytes(content) {
  if (Buffer.isBuffer(content)) return content;
  return Buffer.from(typeof content === "string" ? content : JSON.stringify(content, null, 2), "utf8");
}

function createFile(user, { name, mimeType, description, parents, createdTime }, content) {
  const now = createdTime ?? new Date().toISOString();
  const file = {
    id: newId(),
    user,
    name: name ?? "Untitled",
    mimeType: mimeType || "application/octet-stream",
    description,
    parents,
    content: contentBytes(content),
    version: 1,
    createdTime: now,
    modifiedTime: now,
  };
  files.set(file.id, file);
  return file;
}

function writeFile(file, content) {
  file.content = contentBytes(content);
  file.version += 1;
  file.modifiedTime = new Date().toISOString();
}

function resource(file) {
  const record = {
    kind: "drive#file",
    id: file.id,
    name: file.name,
    mimeType: file.mimeType,
    parents: file.parents,
    spaces: ["appDataFolder"],
    trashed: false,
    version: String(file.version),
    size: String(file.content.length),
    createdTime: file.createdTime,
    modifiedTime: file.modifiedTime,
    md5Checksum: createHash("md5").update(file.content).digest("hex"),
  };
  if (file.description !== undefined) record.description = file.description;
  return record;
}

function ownFile(user, id) {
  const file = files.get(id);
  return file && file.user === user ? file : undefined;
}

// ---- the `fields` selector: "a,b,files(c,d)" ----

function parseFields(text) {
  const tree = new Map();
  let at = 0;
  const parseList = (into, closing) => {
    while (at < text.length) {
      const match = /^\s*([A-Za-z]+)\s*/.exec(text.slice(at));
      if (!match) throw new Error(text.slice(at));
      at += match[0].length;
      let sub = null;
      if (text[at] === "(") {
        at += 1;
        sub = new Map();
        parseList(sub, true);
      }
      into.set(match[1], sub);
      if (text[at] === ",") {
        at += 1;
        continue;
      }
      if (closing && text[at] === ")") {
        at += 1;
        return;
      }
      if (!closing && at >= text.length) return;
      throw new Error(text.slice(at));
    }
    if (closing) throw new Error("unclosed (");
  };
  parseList(tree, false);
  return tree;
}

function select(value, tree) {
  const out = {};
  for (const [name, sub] of tree) {
    if (!(name in value)) continue;
    const member = value[name];
    if (Array.isArray(member) && sub) out[name] = member.map((entry) => select(entry, sub));
    else out[name] = member;
  }
  return out;
}

/** The file-level selector of `fields` (inside files(...) for a list), checked. */
function fieldsOf(url, listing) {
  const given = url.searchParams.get("fields");
  let tree;
  try {
    tree = parseFields(given ?? (listing ? `kind,incompleteSearch,files(${DEFAULT_FIELDS})` : DEFAULT_FIELDS));
  } catch (error) {
    return { error: invalid(`Invalid field selection ${error.message}`, "fields") };
  }
  const fileTree = listing ? tree.get("files") ?? new Map() : tree;
  for (const name of fileTree.keys()) {
    if (!FIELDS.has(name)) return { error: invalid(`Invalid field selection ${name}`, "fields") };
  }
  if (listing) {
    for (const name of tree.keys()) {
      if (!["kind", "incompleteSearch", "nextPageToken", "files"].includes(name)) {
        return { error: invalid(`Invalid field selection ${name}`, "fields") };
      }
    }
  }
  return { tree };
}

// ---- the `q` search ----

function parseQuery(text) {
  const clauses = [];
  for (const part of text.split(/\s+and\s+(?=(?:[^']*'[^']*')*[^']*$)/i)) {
    const clause = part.trim();
    let match;
    if ((match = /^(name|mimeType)\s*=\s*'((?:[^'\\]|\\.)*)'$/.exec(clause))) {
      const [, key, quoted] = match;
      const wanted = quoted.replace(/\\(.)/g, "$1");
      clauses.push((file) => file[key] === wanted);
    } else if ((match = /^trashed\s*=\s*(true|false)$/.exec(clause))) {
      const wanted = match[1] === "true";
      clauses.push(() => wanted === false);
    } else if ((match = /^'((?:[^'\\]|\\.)*)'\s+in\s+parents$/.exec(clause))) {
      const parent = match[1];
      clauses.push((file) => file.parents.includes(parent));
    } else {
      return null;
    }
  }
  return (file) => clauses.every((clause) => clause(file));
}

// ---- the `orderBy` sort ----

const ORDER_KEYS = { createdTime: (file) => file.createdTime, modifiedTime: (file) => file.modifiedTime, name: (file) => file.name };

/** A comparison for `orderBy` ("key" or "key desc", comma-separated), or null when invalid. */
function parseOrder(text) {
  const keys = [];
  for (const part of text.split(",")) {
    const match = /^\s*(\w+)(\s+desc)?\s*$/.exec(part);
    if (!match || !(match[1] in ORDER_KEYS)) return null;
    keys.push({ of: ORDER_KEYS[match[1]], sign: match[2] ? -1 : 1 });
  }
  return (a, b) => {
    for (const { of, sign } of keys) {
      if (of(a) < of(b)) return -sign;
      if (of(a) > of(b)) return sign;
    }
    return 0;
  };
}

// ---- multipart/related ----

function parseMultipart(body, contentType) {
  const boundary = /boundary=("?)([^";]+)\1/i.exec(contentType ?? "")?.[2];
  if (!/^multipart\/related/i.test(contentType ?? "") || !boundary) return null;
  const delimiter = Buffer.from(`--${boundary}`);
  const parts = [];
  let at = body.indexOf(delimiter);
  if (at !== 0) return null;
  for (;;) {
    at += delimiter.length;
    if (body.subarray(at, at + 2).toString() === "--") break; // the closing delimiter
    if (body.subarray(at, at + 2).toString() !== "\r\n") return null;
    at += 2;
    const headerEnd = body.indexOf("\r\n\r\n", at);
    if (headerEnd < 0) return null;
    const headers = {};
    for (const line of body.subarray(at, headerEnd).toString("latin1").split("\r\n")) {
      const colon = line.indexOf(":");
      if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
    }
    const next = body.indexOf(Buffer.concat([Buffer.from("\r\n"), delimiter]), headerEnd + 4);
    if (next < 0) return null;
    parts.push({ headers, body: body.subarray(headerEnd + 4, next) });
    at = next + 2;
  }
  return parts;
}

// ---- routes ----

function routeOf(method, url) {
  const path = url.pathname;
  let match;
  if (method === "GET" && path === "/drive/v3/files") return { route: "list" };
  if (method === "GET" && (match = /^\/drive\/v3\/files\/([^/]+)$/.exec(path))) {
    return { route: url.searchParams.get("alt") === "media" ? "media" : "get", id: decodeURIComponent(match[1]) };
  }
  if (method === "POST" && path === "/upload/drive/v3/files") return { route: "create" };
  if (method === "PATCH" && (match = /^\/upload\/drive\/v3\/files\/([^/]+)$/.exec(path))) {
    return { route: "update", id: decodeURIComponent(match[1]) };
  }
  if (method === "DELETE" && (match = /^\/drive\/v3\/files\/([^/]+)$/.exec(path))) {
    return { route: "delete", id: decodeURIComponent(match[1]) };
  }
  return { route: null };
}

const withFields = (status, value, tree) => ({ status, json: select(value, tree) });

const handlers = {
  list(user, url) {
    const spaces = (url.searchParams.get("spaces") ?? "drive").split(",").map((space) => space.trim());
    if (!spaces.includes("appDataFolder")) return insufficientScope();
    const { tree, error } = fieldsOf(url, true);
    if (error) return error;
    const matches = parseQuery(url.searchParams.get("q") ?? "");
    if (!matches) return invalid("Invalid Value", "q");
    const pageSize = Number(url.searchParams.get("pageSize") ?? 100);
    if (!Number.isInteger(pageSize) || pageSize < 1 || pageSize > 1000) return invalid("Invalid Value", "pageSize");
    const start = Number(url.searchParams.get("pageToken") ?? 0) || 0;
    const order = url.searchParams.has("orderBy") ? parseOrder(url.searchParams.get("orderBy")) : () => 0;
    if (!order) return invalid("Invalid Value", "orderBy");
    const found = [...files.values()].filter((file) => file.user === user && matches(file)).sort(order);
    const page = found.slice(start, start + pageSize).map(resource);
    const listing = { kind: "drive#fileList", incompleteSearch: false, files: page };
    if (start + pageSize < found.length) listing.nextPageToken = String(start + pageSize);
    const selected = select(listing, tree);
    if (tree.has("files")) selected.files = page.map((record) => select(record, tree.get("files") ?? new Map()));
    return { status: 200, json: selected };
  },

  get(user, url, id) {
    const file = ownFile(user, id);
    if (!file) return notFound(id);
    const { tree, error } = fieldsOf(url, false);
    return error ?? withFields(200, resource(file), tree);
  },

  media(user, url, id) {
    const file = ownFile(user, id);
    if (!file) return notFound(id);
    return { status: 200, headers: { "Content-Type": file.mimeType }, raw: file.content };
  },

  create(user, url, id, req, body) {
    if (url.searchParams.get("uploadType") !== "multipart") return invalid("Invalid Value", "uploadType");
    const { tree, error } = fieldsOf(url, false);
    if (error) return error;
    const parts = parseMultipart(body, req.headers["content-type"]);
    if (!parts || parts.length !== 2) return driveError(400, "Malformed multipart body.", "badContent");
    const metadata = parseJson(parts[0].body.toString("utf8"));
    if (metadata === null || typeof metadata !== "object" || Array.isArray(metadata)) {
      return driveError(400, "Malformed metadata.", "parseError");
    }
    if (JSON.stringify(metadata.parents) !== JSON.stringify(["appDataFolder"])) return insufficientScope();
    const file = createFile(
      user,
      {
        name: metadata.name,
        mimeType: metadata.mimeType ?? parts[1].headers["content-type"],
        description: metadata.description,
        parents: ["appDataFolder"],
      },
      Buffer.from(parts[1].body),
    );
    return withFields(200, resource(file), tree);
  },

  update(user, url, id, req, body) {
    if (url.searchParams.get("uploadType") !== "media") return invalid("Invalid Value", "uploadType");
    const file = ownFile(user, id);
    if (!file) return notFound(id);
    const { tree, error } = fieldsOf(url, false);
    if (error) return error;
    writeFile(file, Buffer.from(body));
    return withFields(200, resource(file), tree);
  },

  delete(user, url, id) {
    const file = ownFile(user, id);
    if (!file) return notFound(id);
    files.delete(file.id);
    return { status: 204 };
  },
};

/** Another device writes the named file of `user` (creating it when missing). */
function changeAsOtherDevice(user, { name, content }) {
  const file = [...files.values()].find((entry) => entry.user === user && entry.name === name);
  if (file) writeFile(file, content);
  else createFile(user, { name, mimeType: "application/json", parents: ["appDataFolder"] }, content);
}

function nameOfRequest(user, route, id, url, req, body) {
  if (id) return ownFile(user, id)?.name;
  if (route === "create") {
    const parts = parseMultipart(body, req.headers["content-type"]);
    return parts ? parseJson(parts[0].body.toString("utf8"))?.name : undefined;
  }
  if (route === "list") return /name\s*=\s*'([^']*)'/.exec(url.searchParams.get("q") ?? "")?.[1];
  return undefined;
}

function takeRule(route, name) {
  const rule = rules.find((entry) => entry.route === route && (entry.file === undefined || entry.file === name));
  if (!rule) return undefined;
  rule.times = (rule.times ?? 1) - 1;
  if (rule.times <= 0) rules.splice(rules.indexOf(rule), 1);
  return rule;
}

function loggedBody(body) {
  if (body.length === 0) return "";
  if (body.length > 65536) return `<${body.length} bytes>`;
  return body.toString("utf8");
}

function send(req, res, reply, logged) {
  const headers = { ...corsHeaders(req, origins, CORS), ...(reply.headers ?? {}) };
  let body = reply.raw ?? reply.body ?? "";
  if (reply.json !== undefined) {
    body = JSON.stringify(reply.json);
    headers["Content-Type"] ??= "application/json; charset=UTF-8";
  }
  const status = reply.status ?? 200;
  if (logged) Object.assign(logged, { status, response: Buffer.isBuffer(body) ? loggedBody(body) : body });
  res.writeHead(status, headers);
  res.end(body);
}

// ---- control ----

function fileDump(file) {
  return { ...resource(file), user: file.user, content: file.content.toString("utf8") };
}

async function control(req, res, url) {
  const body = parseJson((await readBody(req)).toString("utf8")) ?? {};
  const reply = (status, json) => send(req, res, { status, json });
  const path = url.pathname;
  const user = typeof body.user === "string" ? body.user : STANDIN_USER_ID;
  let match;
  if (path === "/__standin/rules" && req.method === "POST") {
    if (!Array.isArray(body.rules)) return reply(400, { error: "need rules" });
    rules.push(...body.rules.map((rule) => ({ ...rule })));
    return reply(200, { queued: rules.length });
  }
  if (path === "/__standin/release" && req.method === "POST") {
    holds.release(String(body.name));
    return reply(200, {});
  }
  if (path === "/__standin/held" && req.method === "GET") return reply(200, holds.held());
  if (path === "/__standin/files" && req.method === "GET") return reply(200, [...files.values()].map(fileDump));
  if (path === "/__standin/files" && req.method === "POST") {
    const parents = ["appDataFolder"];
    const made = { name: body.name, mimeType: body.mimeType ?? "application/json", parents, createdTime: body.createdTime };
    return reply(200, fileDump(createFile(user, made, body.content ?? "")));
  }
  if ((match = /^\/__standin\/files\/([^/]+)$/.exec(path))) {
    const file = files.get(decodeURIComponent(match[1]));
    if (!file) return reply(404, { error: "no such file" });
    if (req.method === "PUT") {
      writeFile(file, body.content ?? "");
      return reply(200, fileDump(file));
    }
    if (req.method === "DELETE") {
      files.delete(file.id);
      return reply(200, {});
    }
  }
  if (path === "/__standin/requests" && req.method === "GET") return reply(200, requests);
  if (path === "/__standin/reset" && req.method === "POST") {
    files = new Map();
    rules = [];
    requests = [];
    holds.reset();
    return reply(200, {});
  }
  return reply(404, { error: "unknown control" });
}

const server = createServer(async (req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  if (url.pathname.startsWith("/__standin/")) return control(req, res, url);
  if (req.method === "OPTIONS") return send(req, res, { status: 204 });

  const body = await readBody(req);
  const { route, id } = routeOf(req.method, url);
  const logged = { route, method: req.method, url: req.url, headers: req.headers, body: loggedBody(body), status: null };
  requests.push(logged);
  if (!route) return send(req, res, driveError(404, "Not Found", "notFound"), logged);

  const bearer = /^Bearer (.+)$/.exec(req.headers.authorization ?? "")?.[1];
  const user = verifyGoogleToken(bearer, secret);
  if (!user) return send(req, res, unauthenticated(), logged);

  const rule = takeRule(route, nameOfRequest(user, route, id, url, req, body));
  if (rule?.hold) await holds.wait(rule.hold);
  if (rule?.change) changeAsOtherDevice(user, rule.change);
  if (rule?.reply) return send(req, res, rule.reply, logged);
  return send(req, res, handlers[route](user, url, id, req, body), logged);
});

serve(server, port);
