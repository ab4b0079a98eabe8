// Loopback stand-in of a user's Google Apps Script web app (the legacy note service).
//
// It answers the JSON actions the app posts (save, list, delete, restore, purge,
// purgeMany, uploadImage, uploadFile, getImage, getFileUrl, categories,
// saveCategories) the way a deployed script does: the POST to
// /macros/s/<deployment>/exec is answered with a 302 to a second host, and the GET
// that follows there returns the JSON reply. Every deployment id has a store of its
// own (notes, trash, categories, files), so tests isolate themselves by choosing one.
//
// Usage: node script_service.mjs [--cert PEM --key PEM] [--token TEXT]
//          [--echo-origin ORIGIN] [--web-port N] [--echo-port N] [--control-port N]
// With a certificate the web and echo listeners speak https, else plain http. The
// echo origin is what the 302's Location names (say https://script.googleusercontent.com
// when the client maps that name to the echo port); by default the echo listener's own
// address. When ready it prints one line: {"web":PORT,"echo":PORT,"control":PORT}.
// It exits when its standard input closes.
//
// Control listener (plain http on 127.0.0.1, JSON bodies):
//   POST /rules    {"path":"/macros/s/d/exec","rules":[RULE,...]}  queue replies for a path
//                  ("replace":true: in place of the replies still queued there)
//   POST /weather  {"path":"/macros/s/d/exec","delay":[MIN,MAX],"failures":F,"seed":N}
//                  from now on every POST there waits MIN..MAX ms and a share F of them
//                  (0..1) fails with an HTML error page, the service doing nothing; the
//                  draws follow the seed, so a run can be repeated ({} for calm weather);
//                  "lost":L: a share L of them is done by the service, and then the answer
//                  is lost (the same error page), as when a reply never comes back
//   POST /release  {"name":"a"}            let requests held under that name go on
//   GET  /state?deployment=d               that deployment's store
//   GET  /requests                         every request received so far, oldest first
//   POST /act      {"deployment":"d","request":{...}}  one request as another device sends it,
//                                          answered with the service's reply
// A request to a path with queued rules takes the first rule that fits it (a rule with
// "times": N serves N requests; one with "action": NAME fits only POSTs of that action);
// with none left, the service behaviour applies. A RULE is
//   {"status":N, "headers":{...}, "body":TEXT | "bodyBase64":B64 | "json":VALUE}  (each part optional)
//   {"mode":"html"|"empty"|"truncated"|"bom"|"non-object"|"hang"|"hang-body", "status":N}
//   {"mode":"large","size":BYTES}   a success reply padded to that size ("chunked":true: without a length)
//   {"mode":"deep","depth":N}       a success reply whose data nests N arrays deep
//   {"mode":"trickle-head"|"trickle-body","interval":MS,"count":N}  a success reply whose
//                                   head (a long header) or body comes one byte every MS
//                                   milliseconds, N bytes of it, then the rest at once
//   {"redirects":N, "redirectStatus":302}  N redirects in a row before the service's answer
//   {"hold":"name"}                 wait for /release of that name, then the service's answer
//   {"holdAnswer":"name"}           the service does what was asked at once, and its answer
//                                   waits for /release of that name (a kill meanwhile loses it)
import http from 'node:http';
import https from 'node:https';
import fs from 'node:fs';
import { randomUUID } from 'node:crypto';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};

const TOKEN = option('token', 'stand-in-token-0123456789abcdef0123');
const CERT = option('cert');
const KEY = option('key');
const MAX_REQUEST_BYTES = 128 * 1024 * 1024;
const STALE_REVISION = '다른 기기에서 이 메모가 먼저 수정되었습니다. 새로고침 후 다시 시도하세요.';

const requests = [];
const rules = new Map();     // path -> [rule]
const stores = new Map();    // deployment -> store
const pending = new Map();   // echo key -> {replyText, hopsLeft, status}
const held = new Map();      // hold name -> [resume]
const released = new Set();  // hold names already released
const weather = new Map();   // path -> {delay: [min, max], failures, draw}
let echoOrigin;

function store(deployment) {
  if (!stores.has(deployment)) {
    stores.set(deployment, { notes: [], categories: [], files: new Map(), nextNote: 1, nextFile: 1 });
  }
  return stores.get(deployment);
}

const success = (data) => (data === undefined ? { success: true } : { success: true, data });
const failure = (error) => ({ success: false, error });
const now = () => new Date().toISOString();
const text = (value) => (typeof value === 'string' ? value : '');

// The service's own behaviour: one action on one deployment's store.
function act(deployment, body) {
  let request;
  try {
    request = JSON.parse(body);
  } catch {
    return failure('요청 본문이 JSON이 아닙니다.');
  }
  if (request === null || typeof request !== 'object' || Array.isArray(request)) {
    return failure('요청 본문이 JSON 객체가 아닙니다.');
  }
  if (request.token !== TOKEN) return failure('API 토큰이 올바르지 않습니다.');
  const s = store(deployment);
  const find = (id) => s.notes.find((n) => n.id === id);
  switch (request.action) {
    case 'save': {
      if (request.id === undefined) {
        const note = {
          id: `note-${s.nextNote++}`,
          category: text(request.category),
          content: text(request.content),
          tags: text(request.tags),
          pinned: request.pinned === true,
          archived: false,
          revision: 1,
          sortOrder: -Date.now(),
          imageRefs: Array.isArray(request.imageRefs) ? request.imageRefs : [],
          textStyle: request.textStyle ?? null,
          createdAt: now(),
          updatedAt: now(),
        };
        s.notes.push(note);
        return success(note);
      }
      const note = find(request.id);
      if (!note) return failure('메모를 찾을 수 없습니다.');
      if (typeof request.revision !== 'number' || request.revision < note.revision) return failure(STALE_REVISION);
      Object.assign(note, {
        category: text(request.category),
        content: text(request.content),
        tags: text(request.tags),
        pinned: request.pinned === true,
        archived: request.archived === true,
        sortOrder: request.sortOrder,
        imageRefs: Array.isArray(request.imageRefs) ? request.imageRefs : [],
        textStyle: request.textStyle ?? null,
        revision: note.revision + 1,
        updatedAt: now(),
      });
      return success(note);
    }
    case 'list': {
      const category = text(request.category);
      const archived = request.archivedOnly === true;
      return success(s.notes.filter((n) => n.archived === archived && (category === '' || n.category === category)));
    }
    case 'delete':
    case 'restore': {
      const note = find(request.id);
      if (!note) return failure('메모를 찾을 수 없습니다.');
      note.archived = request.action === 'delete';
      note.updatedAt = now();
      return request.action === 'delete' ? success() : success(note);
    }
    case 'purge':
      if (!find(request.id)) return failure('메모를 찾을 수 없습니다.');
      s.notes = s.notes.filter((n) => n.id !== request.id);
      return success();
    case 'purgeMany': {
      const ids = new Set(Array.isArray(request.ids) ? request.ids : []);
      s.notes = s.notes.filter((n) => !ids.has(n.id));
      return success();
    }
    case 'uploadImage':
    case 'uploadFile': {
      const driveFileId = `drive-${s.nextFile++}`;
      const file = {
        localId: text(request.localId),
        driveFileId,
        mimeType: text(request.mimeType),
        name: text(request.name),
        kind: request.action === 'uploadImage' ? 'image' : 'file',
        size: Buffer.from(text(request.dataBase64), 'base64').length,
      };
      s.files.set(driveFileId, { ...file, dataBase64: text(request.dataBase64) });
      return success(file);
    }
    case 'getImage': {
      const file = s.files.get(request.driveFileId);
      if (!file) return failure('Drive 파일을 찾을 수 없습니다.');
      return success({ dataBase64: file.dataBase64, mimeType: file.mimeType });
    }
    case 'getFileUrl': {
      const file = s.files.get(request.driveFileId);
      if (!file) return failure('Drive 파일을 찾을 수 없습니다.');
      return success({ url: `https://drive.google.com/file/d/${file.driveFileId}/view` });
    }
    case 'categories':
      return success(s.categories);
    case 'saveCategories':
      if (!Array.isArray(request.categories)) return failure('카테고리 목록이 없습니다.');
      s.categories = request.categories;
      return success(s.categories);
    default:
      return failure(`알 수 없는 요청입니다: ${String(request.action)}`);
  }
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size <= MAX_REQUEST_BYTES) chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', () => resolve(Buffer.concat(chunks)));
  });
}

function record(listener, req, body) {
  requests.push({
    listener,
    method: req.method,
    path: req.url,
    headers: req.headers,
    rawHeaders: req.rawHeaders,
    body: body.toString('utf8'),
    bodyBase64: body.toString('base64'),
  });
}

function corsHeaders() {
  return {
    'access-control-allow-origin': '*',
    'access-control-allow-methods': 'GET, POST, OPTIONS',
    'access-control-allow-headers': 'content-type',
  };
}

function sendJson(res, status, value, extra = {}) {
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', 'content-length': body.length, ...corsHeaders(), ...extra });
  res.end(body);
}

function sendRaw(res, status, headers, body) {
  res.writeHead(status, { 'content-length': body.length, ...corsHeaders(), ...headers });
  res.end(body);
}

// The action a request body names, if it is a JSON object with one.
function actionOf(body) {
  try {
    return JSON.parse(body.toString('utf8'))?.action;
  } catch {
    return undefined;
  }
}

function takeRule(path, action) {
  const queue = rules.get(path) ?? [];
  const at = queue.findIndex((rule) => rule.action === undefined || rule.action === action);
  if (at < 0) return undefined;
  const rule = queue[at];
  if (rule.times === undefined || --rule.times <= 0) queue.splice(at, 1);
  return rule;
}

/** Numbers in [0, 1) from a seed (mulberry32): the same seed, the same weather. */
function randomFrom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The weather of a path: waits its delay, then answers what becomes of this request:
 *  "fail" (not done), "lose" (done, its answer lost) or null. */
async function weatherOf(path) {
  const current = weather.get(path);
  if (!current) return null;
  const [min, max] = current.delay;
  const wait = min + (max - min) * current.draw();
  const draw = current.draw();
  if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  if (draw < current.failures) return 'fail';
  return draw < current.failures + current.lost ? 'lose' : null;
}

function waitForRelease(name) {
  if (released.has(name)) return Promise.resolve();
  return new Promise((resolve) => {
    if (!held.has(name)) held.set(name, []);
    held.get(name).push(resolve);
  });
}

// Answers with the reply text as the deployed script does: a redirect chain to the
// echo host (one hop by default), then the reply from there.
function answerThroughEcho(res, replyText, redirects = 1, status = 302) {
  if (redirects <= 0) {
    sendRaw(res, 200, { 'content-type': 'application/json; charset=utf-8' }, Buffer.from(replyText));
    return;
  }
  const key = randomUUID();
  pending.set(key, { replyText, hopsLeft: redirects - 1, status });
  res.writeHead(status, { location: `${echoOrigin}/macros/echo?user_content_key=${key}`, 'content-length': 0, ...corsHeaders() });
  res.end();
}

// Applies a raw rule; true when it answered (or deliberately never will).
function applyRawRule(res, rule) {
  const status = rule.status ?? 200;
  const headers = rule.headers ?? {};
  switch (rule.mode) {
    case 'html':
      sendRaw(res, status, { 'content-type': 'text/html; charset=utf-8', ...headers },
        Buffer.from('<!DOCTYPE html><html><head><title>오류</title></head><body><p>스크립트 함수를 찾을 수 없습니다: doPost</p></body></html>'));
      return true;
    case 'empty':
      sendRaw(res, status, headers, Buffer.alloc(0));
      return true;
    case 'truncated': {
      const body = Buffer.from('{"success":true,"data":{"content":"잘린');
      res.writeHead(status, { 'content-type': 'application/json', 'content-length': body.length + 100, ...headers });
      res.write(body, () => res.socket?.destroy());
      return true;
    }
    case 'bom':
      sendRaw(res, status, { 'content-type': 'application/json', ...headers },
        Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('{"success":true,"data":{"bom":true}}')]));
      return true;
    case 'non-object':
      sendRaw(res, status, { 'content-type': 'application/json', ...headers }, Buffer.from('["success",true]'));
      return true;
    case 'hang':
      return true;  // the socket stays open, silent
    case 'hang-body':
      res.writeHead(status, { 'content-type': 'application/json', 'content-length': 1000, ...headers });
      res.write('{"success":true,"data":"');
      return true;
    case 'large': {
      const prefix = '{"success":true,"data":"';
      const suffix = '"}';
      const fill = Math.max(0, (rule.size ?? 0) - prefix.length - suffix.length);
      const body = Buffer.concat([Buffer.from(prefix), Buffer.alloc(fill, 'a'), Buffer.from(suffix)]);
      if (!rule.chunked) {
        sendRaw(res, status, { 'content-type': 'application/json', ...headers }, body);
        return true;
      }
      res.writeHead(status, { 'content-type': 'application/json', ...corsHeaders(), ...headers });
      for (let at = 0; at < body.length; at += 1024) res.write(body.subarray(at, at + 1024));
      res.end();
      return true;
    }
    case 'trickle-head':
    case 'trickle-body': {
      const body = '{"success":true,"data":"trickled"}';
      const socket = res.socket;
      const head = rule.mode === 'trickle-head';
      const count = rule.count ?? 100;
      const start = head ? `HTTP/1.1 ${status} OK\r\nx-trickle: ` : `HTTP/1.1 ${status} OK\r\ncontent-type: application/json\r\ncontent-length: ${count + body.length}\r\n\r\n`;
      const rest = head ? `\r\ncontent-type: application/json\r\ncontent-length: ${body.length}\r\n\r\n${body}` : body;
      socket.write(start);
      let sent = 0;
      const timer = setInterval(() => {
        if (socket.destroyed) return clearInterval(timer);
        if (sent++ < count) return socket.write(head ? 'a' : ' ');
        clearInterval(timer);
        socket.end(rest);
      }, rule.interval ?? 100);
      return true;
    }
    case 'deep': {
      const depth = rule.depth ?? 1;
      sendRaw(res, status, { 'content-type': 'application/json', ...headers },
        Buffer.from(`{"success":true,"data":${'['.repeat(depth)}${']'.repeat(depth)}}`));
      return true;
    }
    default:
      break;
  }
  if (['status', 'body', 'bodyBase64', 'json'].some((key) => key in rule)) {
    const body = 'bodyBase64' in rule ? Buffer.from(rule.bodyBase64, 'base64')
      : 'json' in rule ? Buffer.from(JSON.stringify(rule.json)) : Buffer.from(rule.body ?? '');
    sendRaw(res, status, { 'content-type': 'application/json', ...headers }, body);
    return true;
  }
  return false;
}

async function onWeb(req, res) {
  const body = await readBody(req);
  record('web', req, body);
  if (req.method === 'OPTIONS') return sendRaw(res, 204, {}, Buffer.alloc(0));
  const path = req.url.split('?')[0];
  const rule = takeRule(path, req.method === 'POST' ? actionOf(body) : undefined) ?? {};
  if (rule.hold !== undefined) await waitForRelease(rule.hold);
  if (applyRawRule(res, rule)) return;
  const fate = req.method === 'POST' ? await weatherOf(path) : null;
  if (fate === 'fail') return applyRawRule(res, { mode: 'html', status: 500 });
  const match = /^\/macros\/s\/([^/]+)\/exec$/.exec(path);
  if (!match) return sendRaw(res, 404, { 'content-type': 'text/html' }, Buffer.from('<html><body>Not Found</body></html>'));
  if (req.method !== 'POST') return sendJson(res, 200, failure('POST 요청만 받습니다.'));
  const reply = JSON.stringify(act(decodeURIComponent(match[1]), body.toString('utf8')));
  if (fate === 'lose') return applyRawRule(res, { mode: 'html', status: 500 });
  if (rule.holdAnswer !== undefined) await waitForRelease(rule.holdAnswer);
  answerThroughEcho(res, reply, rule.redirects ?? 1, rule.redirectStatus ?? 302);
}

async function onEcho(req, res) {
  const body = await readBody(req);
  record('echo', req, body);
  if (req.method === 'OPTIONS') return sendRaw(res, 204, {}, Buffer.alloc(0));
  const url = new URL(req.url, 'http://echo');
  const path = url.pathname;
  const rule = takeRule(path);
  if (rule && applyRawRule(res, rule)) return;
  const key = url.searchParams.get('user_content_key');
  const entry = pending.get(key);
  if (path !== '/macros/echo' || !entry) {
    return sendRaw(res, 404, { 'content-type': 'text/html' }, Buffer.from('<html><body>Not Found</body></html>'));
  }
  if (entry.hopsLeft > 0) {
    entry.hopsLeft -= 1;
    res.writeHead(entry.status, { location: `/macros/echo?user_content_key=${key}`, 'content-length': 0, ...corsHeaders() });
    return res.end();
  }
  pending.delete(key);
  sendRaw(res, 200, { 'content-type': 'application/json; charset=utf-8' }, Buffer.from(entry.replyText));
}

async function onControl(req, res) {
  const body = (await readBody(req)).toString('utf8');
  const url = new URL(req.url, 'http://control');
  let input = {};
  try {
    input = body ? JSON.parse(body) : {};
  } catch {
    return sendJson(res, 400, { error: 'body is not JSON' });
  }
  switch (`${req.method} ${url.pathname}`) {
    case 'POST /rules':
      if (!rules.has(input.path) || input.replace) rules.set(input.path, []);
      rules.get(input.path).push(...(input.rules ?? []));
      return sendJson(res, 200, { ok: true });
    case 'POST /weather': {
      const delay = Array.isArray(input.delay) ? input.delay.map(Number) : [0, 0];
      const failures = Number(input.failures ?? 0);
      const lost = Number(input.lost ?? 0);
      if (delay[1] > 0 || failures > 0 || lost > 0) weather.set(input.path, { delay, failures, lost, draw: randomFrom(Number(input.seed ?? 1)) });
      else weather.delete(input.path);
      return sendJson(res, 200, { ok: true });
    }
    case 'POST /release':
      released.add(input.name);
      for (const resume of held.get(input.name) ?? []) resume();
      held.delete(input.name);
      return sendJson(res, 200, { ok: true });
    case 'GET /state': {
      const s = store(url.searchParams.get('deployment'));
      return sendJson(res, 200, { notes: s.notes, categories: s.categories, files: [...s.files.values()] });
    }
    case 'GET /requests':
      return sendJson(res, 200, requests);
    case 'POST /act':
      return sendJson(res, 200, act(String(input.deployment), JSON.stringify(input.request)));
    default:
      return sendJson(res, 404, { error: 'unknown control request' });
  }
}

function serve(handler, secure) {
  const options = secure ? { cert: fs.readFileSync(CERT), key: fs.readFileSync(KEY) } : {};
  const server = secure ? https.createServer(options, handler) : http.createServer(handler);
  server.on('tlsClientError', () => {});  // a client refusing our certificate is a test case
  return server;
}

function listen(server, port) {
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server.address().port)));
}

const secure = Boolean(CERT && KEY);
const [webPort, echoPort, controlPort] = await Promise.all([
  listen(serve(onWeb, secure), Number(option('web-port', 0))),
  listen(serve(onEcho, secure), Number(option('echo-port', 0))),
  listen(serve(onControl, false), Number(option('control-port', 0))),
]);
echoOrigin = option('echo-origin', `${secure ? 'https' : 'http'}://127.0.0.1:${echoPort}`);
process.stdout.write(`${JSON.stringify({ web: webPort, echo: echoPort, control: controlPort })}\n`);

process.stdin.on('data', () => {});
process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
