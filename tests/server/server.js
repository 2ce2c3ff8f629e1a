#!/usr/bin/env node
// Loopback stand-in for a Nakama 3.x game server: the REST calls and the realtime (JSON)
// socket that the game uses, with the stock server's semantics, error shapes and limits.
// A test tool only: it keeps everything in memory and forgets it when it exits.
'use strict';

const http = require('http');
const https = require('https');
const fs = require('fs');
const crypto = require('crypto');
const { WebSocketServer } = require('ws');

// ---------------------------------------------------------------------------------------
// Options

// How the first events of a new join reach the joiner. A stock server sends the `match` reply
// and the presence events from different goroutines, so a joiner of a matched match may see:
//   0  JOIN_REPLY_FIRST      its `match` reply, then its own join event (the usual order);
//   1  JOIN_OWN_EVENT_FIRST  its own join event, then the reply;
//   2  JOIN_OPPONENT_FIRST   its own join event at once, but the reply only after the join
//                            event of the other player has reached it: the client then hears
//                            the opponent join before it knows it is in the match itself. The
//                            reply waits for a later joiner for JOIN_HOLD_MS at most; when the
//                            players the matchmaker put in the match are in already, it goes
//                            at once (the order is then that of 1).
// The others in the match get the join event at the same moment as the joiner. Repeat joins
// (no event) are answered at once.
const JOIN_REPLY_FIRST = 0;
const JOIN_OWN_EVENT_FIRST = 1;
const JOIN_OPPONENT_FIRST = 2;
const JOIN_ORDER_COUNT = 3;
const JOIN_HOLD_MS = 300;

// The order for the `joinIndex`-th new joiner of the `serial`-th match this server has made
// (counted from 0 in the order the matchmaker formed them, or match_create made them): a
// fixed mix of the three numbers, so one seed always gives the same orders.
function joinOrderFor(seed, serial, joinIndex) {
  let h = (Math.imul(seed | 0, 0x9e3779b1) ^ Math.imul(serial + 1, 0x85ebca6b) ^ Math.imul(joinIndex + 1, 0xc2b2ae35)) >>> 0;
  h = Math.imul(h ^ (h >>> 16), 0x7feb352d) >>> 0;
  h = Math.imul(h ^ (h >>> 15), 0x846ca68b) >>> 0;
  h = (h ^ (h >>> 16)) >>> 0;
  return h % JOIN_ORDER_COUNT;
}

function parseArgs(argv) {
  const opts = {
    port: 7350,
    host: '127.0.0.1',
    key: 'defaultkey',
    tokenExpiry: 60,
    refreshTokenExpiry: 3600,
    matchmakerInterval: 1,
    matchmakerMaxIntervals: 2,
    pingPeriod: 15,
    pongWait: 25,
    matchTokenExpiry: 30,
    tlsCert: null,
    tlsKey: null,
    quiet: false,
    exitWithStdin: false,
    // The stock server does not deliver a match's first events in one order (see JOIN_ORDERS
    // below). --join-order forces one order for every joiner; --join-order-seed picks one per
    // joiner, reproducibly for a given seed; --join-event-first is --join-order 1.
    joinOrder: null,
    joinOrderSeed: null,
  };
  const num = (v, name) => {
    const n = Number(v);
    if (!Number.isFinite(n) || n < 0) throw new Error(`bad value for ${name}: ${v}`);
    return n;
  };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`missing value for ${a}`);
      return argv[++i];
    };
    switch (a) {
      case '--port': opts.port = num(next(), a); break;
      case '--host': opts.host = next(); break;
      case '--key': opts.key = next(); break;
      case '--token-expiry': opts.tokenExpiry = num(next(), a); break;
      case '--refresh-token-expiry': opts.refreshTokenExpiry = num(next(), a); break;
      case '--matchmaker-interval': opts.matchmakerInterval = num(next(), a); break;
      case '--matchmaker-max-intervals': opts.matchmakerMaxIntervals = num(next(), a); break;
      case '--ping-period': opts.pingPeriod = num(next(), a); break;
      case '--pong-wait': opts.pongWait = num(next(), a); break;
      case '--match-token-expiry': opts.matchTokenExpiry = num(next(), a); break;
      case '--tls-cert': opts.tlsCert = next(); break;
      case '--tls-key': opts.tlsKey = next(); break;
      case '--quiet': opts.quiet = true; break;
      case '--exit-with-stdin': opts.exitWithStdin = true; break;
      case '--join-event-first': opts.joinOrder = JOIN_OWN_EVENT_FIRST; break;
      case '--join-order': {
        const n = num(next(), a);
        if (!Number.isInteger(n) || n >= JOIN_ORDER_COUNT) throw new Error(`bad value for ${a}: ${n} (0, 1 or 2)`);
        opts.joinOrder = n;
        break;
      }
      case '--join-order-seed': {
        const n = num(next(), a);
        if (!Number.isInteger(n)) throw new Error(`bad value for ${a}: ${n}`);
        opts.joinOrderSeed = n;
        break;
      }
      default: throw new Error(`unknown option ${a}`);
    }
  }
  return opts;
}

// ---------------------------------------------------------------------------------------
// Encoding helpers

function b64urlEncode(buf) {
  return Buffer.from(buf).toString('base64').replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
}

// Accepts standard or URL-safe base64, padded or not, like the stock server; null if invalid.
function decodeBase64Loose(s) {
  if (typeof s !== 'string') return null;
  const std = s.replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
  if (!/^[A-Za-z0-9+/]*$/.test(std) || std.length % 4 === 1) return null;
  return Buffer.from(std, 'base64');
}

function nowSec() { return Math.floor(Date.now() / 1000); }

function rfc3339(ms) { return new Date(Math.floor(ms / 1000) * 1000).toISOString().replace('.000Z', 'Z'); }

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// The stock server inserts spaces after separators unpredictably; doing the same keeps
// clients honest about parsing JSON instead of matching bytes.
let spaceSeed = 1;
function jitterSpaces(text) {
  let out = '';
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    out += c;
    if (inString) {
      if (c === '\\') { out += text[++i]; } else if (c === '"') { inString = false; }
    } else if (c === '"') {
      inString = true;
    } else if (c === ',' || c === ':') {
      spaceSeed = (spaceSeed * 1103515245 + 12345) & 0x7fffffff;
      if ((spaceSeed >> 16) % 3 === 0) out += ' ';
    }
  }
  return out;
}

// PostgreSQL JSONB rendering: keys ordered by length and then bytes, ", " and ": " separators.
function jsonbText(v) {
  if (Array.isArray(v)) return '[' + v.map(jsonbText).join(', ') + ']';
  if (v !== null && typeof v === 'object') {
    const keys = Object.keys(v).sort((a, b) => {
      const la = Buffer.byteLength(a), lb = Buffer.byteLength(b);
      if (la !== lb) return la - lb;
      return Buffer.compare(Buffer.from(a), Buffer.from(b));
    });
    return '{' + keys.map((k) => JSON.stringify(k) + ': ' + jsonbText(v[k])).join(', ') + '}';
  }
  return JSON.stringify(v);
}

// Drops the members that hold their default value, as protobuf's JSON rendering does.
function prune(obj) {
  if (Array.isArray(obj)) return obj.map(prune);
  if (obj === null || typeof obj !== 'object') return obj;
  const out = {};
  for (const [k, v] of Object.entries(obj)) {
    if (v === undefined || v === null || v === false || v === 0 || v === '') continue;
    if (Array.isArray(v) && v.length === 0) continue;
    if (typeof v === 'object' && !Array.isArray(v) && Object.keys(v).length === 0 && k !== '__keep') continue;
    out[k] = prune(v);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Tokens: HS256 JWTs, signed with keys made fresh for each run so that a restart
// invalidates every token, as on the stock server.

class Jwt {
  constructor() { this.key = crypto.randomBytes(32); }
  sign(claims) {
    const head = b64urlEncode(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const body = b64urlEncode(JSON.stringify(claims));
    const sig = b64urlEncode(crypto.createHmac('sha256', this.key).update(`${head}.${body}`).digest());
    return `${head}.${body}.${sig}`;
  }
  // Returns the claims of a token signed by this key and not expired, else null.
  verify(token) {
    if (typeof token !== 'string') return null;
    const parts = token.split('.');
    if (parts.length !== 3) return null;
    const expect = crypto.createHmac('sha256', this.key).update(`${parts[0]}.${parts[1]}`).digest();
    const got = decodeBase64Loose(parts[2]);
    if (!got || got.length !== expect.length || !crypto.timingSafeEqual(got, expect)) return null;
    let claims;
    try { claims = JSON.parse(Buffer.from(parts[1], 'base64').toString('utf8')); } catch (e) { return null; }
    if (!claims || typeof claims.exp !== 'number' || claims.exp <= nowSec()) return null;
    return claims;
  }
}

// ---------------------------------------------------------------------------------------
// Errors

class ApiError extends Error {
  constructor(status, code, message) { super(message); this.status = status; this.code = code; }
}
const badInput = (m) => new ApiError(400, 3, m);
const unauth = (m) => new ApiError(401, 16, m);

// ---------------------------------------------------------------------------------------
// Accounts and storage

class State {
  constructor(opts) {
    this.opts = opts;
    this.sessionJwt = new Jwt();
    this.refreshJwt = new Jwt();
    this.devices = new Map();   // device id -> user id
    this.users = new Map();     // user id -> { id, username, displayName, ... , createTime }
    this.usernames = new Map(); // username -> user id (case-sensitive)
    this.storage = new Map();   // collection \0 key \0 user id -> object
    this.revoked = new Set();
  }

  issueSession(user, vars) {
    const claims = { uid: user.id, usn: user.username, exp: nowSec() + this.opts.tokenExpiry };
    if (vars && Object.keys(vars).length) claims.vrs = vars;
    const rclaims = { uid: user.id, usn: user.username, exp: nowSec() + this.opts.refreshTokenExpiry };
    if (vars && Object.keys(vars).length) rclaims.vrs = vars;
    return { token: this.sessionJwt.sign(claims), refresh_token: this.refreshJwt.sign(rclaims) };
  }

  sessionClaims(token) {
    if (this.revoked.has(token)) return null;
    const c = this.sessionJwt.verify(token);
    if (!c || !this.users.has(c.uid)) return null;
    return c;
  }
}

function checkUsername(name) {
  if (Buffer.byteLength(name) > 128) throw badInput('Username invalid, must be 1-128 bytes.');
  // A plain space passes on the stock server, whatever its message says.
  if (/[\u0000-\u001f\u007f\t\n\r\v\f]/.test(name)) {
    throw badInput('Username invalid, no spaces or control characters allowed.');
  }
}

function randomUsername() {
  const letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
  let s = '';
  for (const b of crypto.randomBytes(10)) s += letters[b % letters.length];
  return s;
}

function parseBoolParam(name, v) {
  if (v === null) return true;
  if (v === 'true' || v === '1') return true;
  if (v === 'false' || v === '0') return false;
  throw badInput(`parsing field "${name}": strconv.ParseBool: parsing "${v}": invalid syntax`);
}

function int32Value(v, field) {
  if (v === undefined || v === null) return undefined;
  const n = typeof v === 'string' && /^-?\d+$/.test(v) ? Number(v) : v;
  if (typeof n !== 'number' || !Number.isInteger(n)) throw badInput(`invalid value for int32 type: ${JSON.stringify(v)} (${field})`);
  return n;
}

function stringValue(v, field) {
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'string') throw badInput(`invalid value for string type: ${JSON.stringify(v)} (${field})`);
  return v;
}

// ---------------------------------------------------------------------------------------
// REST handlers

function requireServerKey(state, req) {
  const h = req.headers.authorization;
  if (!h) throw unauth('Server key required');
  if (!h.startsWith('Basic ')) throw unauth('Server key invalid');
  const decoded = Buffer.from(h.slice(6), 'base64').toString('utf8');
  const colon = decoded.indexOf(':');
  if (colon < 0 || decoded.slice(0, colon) !== state.opts.key) throw unauth('Server key invalid');
}

function requireSession(state, req) {
  const h = req.headers.authorization;
  if (!h) throw unauth('Auth token required');
  if (!h.startsWith('Bearer ')) throw unauth('Auth token invalid');
  const claims = state.sessionClaims(h.slice(7));
  if (!claims) throw unauth('Auth token invalid');
  return claims;
}

function authenticateDevice(state, req, url, body) {
  requireServerKey(state, req);
  const create = parseBoolParam('create', url.searchParams.get('create'));
  const username = url.searchParams.get('username') || '';
  const id = typeof body.id === 'string' ? body.id : '';
  if (id === '') throw badInput('Device ID is required.');
  if (/[\s\u0000-\u001f\u007f]/.test(id)) throw badInput('Device ID invalid, no spaces or control characters allowed.');
  const len = Buffer.byteLength(id);
  if (len < 10 || len > 128) throw badInput('Device ID invalid, must be 10-128 bytes.');
  const vars = body.vars && typeof body.vars === 'object' ? body.vars : undefined;

  const known = state.devices.get(id);
  if (known) {
    return { status: 200, body: state.issueSession(state.users.get(known), vars) };
  }
  if (!create) throw new ApiError(404, 5, 'User account not found.');
  let name = username;
  if (name === '') {
    do { name = randomUsername(); } while (state.usernames.has(name));
  } else {
    checkUsername(name);
    if (state.usernames.has(name)) throw new ApiError(409, 6, 'Username is already in use.');
  }
  const user = { id: crypto.randomUUID(), username: name, createTime: Date.now(), updateTime: Date.now() };
  state.users.set(user.id, user);
  state.usernames.set(name, user.id);
  state.devices.set(id, user.id);
  return { status: 200, body: { created: true, ...state.issueSession(user, vars) } };
}

function sessionRefresh(state, req, body) {
  requireServerKey(state, req);
  if (typeof body.token !== 'string' || body.token === '') throw badInput('Refresh token is required.');
  if (state.revoked.has(body.token)) throw unauth('Refresh token invalid or expired.');
  const claims = state.refreshJwt.verify(body.token);
  const user = claims && state.users.get(claims.uid);
  if (!user) throw unauth('Refresh token invalid or expired.');
  const vars = body.vars && typeof body.vars === 'object' ? body.vars : claims.vrs;
  const fresh = state.issueSession(user, vars);
  return { status: 200, body: { token: fresh.token, refresh_token: body.token } };
}

function logout(state, req, body) {
  requireSession(state, req);
  if (typeof body.token === 'string') state.revoked.add(body.token);
  if (typeof body.refresh_token === 'string') state.revoked.add(body.refresh_token);
  return { status: 200, body: {} };
}

function getAccount(state, req) {
  const claims = requireSession(state, req);
  const user = state.users.get(claims.uid);
  const devices = [];
  for (const [d, u] of state.devices) if (u === user.id) devices.push({ id: d });
  return {
    status: 200,
    body: {
      user: {
        id: user.id, username: user.username, display_name: user.displayName, avatar_url: user.avatarUrl,
        lang_tag: user.langTag || 'en', location: user.location, timezone: user.timezone, metadata: '{}',
        create_time: rfc3339(user.createTime), update_time: rfc3339(user.updateTime),
      },
      wallet: '{}',
      devices,
    },
  };
}

function updateAccount(state, req, body) {
  const claims = requireSession(state, req);
  const user = state.users.get(claims.uid);
  const fields = {};
  for (const f of ['username', 'display_name', 'avatar_url', 'lang_tag', 'location', 'timezone']) {
    const v = stringValue(body[f], f);
    if (v !== undefined) fields[f] = v;
  }
  if (Object.keys(fields).length === 0) throw badInput('No fields to update.');
  if (fields.username !== undefined && fields.username !== user.username) {
    if (fields.username === '') throw badInput('Username invalid, must be 1-128 bytes.');
    checkUsername(fields.username);
    if (state.usernames.has(fields.username)) throw badInput('Username is already in use.');
  }
  if (fields.username !== undefined && fields.username !== user.username) {
    state.usernames.delete(user.username);
    state.usernames.set(fields.username, user.id);
    user.username = fields.username;
  }
  if (fields.display_name !== undefined) user.displayName = fields.display_name;
  if (fields.avatar_url !== undefined) user.avatarUrl = fields.avatar_url;
  if (fields.lang_tag !== undefined) user.langTag = fields.lang_tag;
  if (fields.location !== undefined) user.location = fields.location;
  if (fields.timezone !== undefined) user.timezone = fields.timezone;
  user.updateTime = Date.now();
  return { status: 200, body: {} };
}

function storageKey(collection, key, userId) { return `${collection}\u0000${key}\u0000${userId}`; }

function writeStorage(state, req, body) {
  const claims = requireSession(state, req);
  const objects = Array.isArray(body.objects) ? body.objects : [];
  if (objects.length === 0) return { status: 200, body: {} };
  const plan = [];
  for (const o of objects) {
    const collection = stringValue(o.collection, 'collection') || '';
    const key = stringValue(o.key, 'key') || '';
    const value = stringValue(o.value, 'value') || '';
    if (collection === '' || key === '' || value === '') {
      throw badInput('Invalid collection or key value supplied. They must be set.');
    }
    let parsed;
    try { parsed = JSON.parse(value); } catch (e) { parsed = undefined; }
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) throw badInput('Value must be a JSON object.');
    const pr = int32Value(o.permission_read, 'permission_read');
    const pw = int32Value(o.permission_write, 'permission_write');
    const read = pr === undefined ? 1 : pr;
    const write = pw === undefined ? 1 : pw;
    if (read < 0 || read > 2) throw badInput('Invalid Read permission supplied. It must be either 0, 1 or 2.');
    if (write < 0 || write > 1) throw badInput('Invalid Write permission supplied. It must be either 0 or 1.');
    const version = stringValue(o.version, 'version') || '';
    const sk = storageKey(collection, key, claims.uid);
    const existing = state.storage.get(sk);
    if (version === '*' && existing) throw badInput('Storage write rejected - version check failed.');
    if (version !== '' && version !== '*' && (!existing || existing.version !== version)) {
      throw badInput('Storage write rejected - version check failed.');
    }
    if (existing && existing.permissionWrite === 0) throw badInput('Storage write rejected - permission denied.');
    plan.push({ sk, collection, key, value, parsed, read, write, existing });
  }
  const acks = [];
  const now = Date.now();
  for (const p of plan) {
    const version = crypto.createHash('md5').update(p.value).digest('hex');
    state.storage.set(p.sk, {
      collection: p.collection, key: p.key, userId: claims.uid, value: jsonbText(p.parsed), version,
      permissionRead: p.read, permissionWrite: p.write,
      createTime: p.existing ? p.existing.createTime : now,
      updateTime: p.existing && p.existing.version === version ? p.existing.updateTime : now,
    });
    acks.push({ collection: p.collection, key: p.key, version, user_id: claims.uid });
  }
  return { status: 200, body: { acks } };
}

function readStorage(state, req, body) {
  const claims = requireSession(state, req);
  const ids = Array.isArray(body.object_ids) ? body.object_ids : [];
  const found = [];
  for (const id of ids) {
    const userId = stringValue(id.user_id, 'user_id') || '';
    if (userId !== '' && !UUID_RE.test(userId)) throw badInput('Invalid user ID - make sure user ID is a valid UUID.');
    const o = state.storage.get(storageKey(stringValue(id.collection, 'collection') || '', stringValue(id.key, 'key') || '', userId));
    if (!o) continue;
    if (o.permissionRead === 2 || (o.permissionRead === 1 && o.userId === claims.uid)) {
      if (!found.includes(o)) found.push(o);
    }
  }
  // The stock server answers in its own order, not the request's.
  found.sort((a, b) => (a.collection + a.key < b.collection + b.key ? 1 : -1));
  if (found.length === 0) return { status: 200, body: {} };
  return {
    status: 200,
    body: {
      objects: found.map((o) => ({
        collection: o.collection, key: o.key, user_id: o.userId, value: o.value, version: o.version,
        permission_read: o.permissionRead, permission_write: o.permissionWrite,
        create_time: rfc3339(o.createTime), update_time: rfc3339(o.updateTime),
      })),
    },
  };
}

const ROUTES = {
  '/healthcheck': { GET: () => ({ status: 200, body: {} }) },
  '/v2/account/authenticate/device': { POST: authenticateDevice },
  '/v2/account/session/refresh': { POST: (s, r, u, b) => sessionRefresh(s, r, b) },
  '/v2/session/logout': { POST: (s, r, u, b) => logout(s, r, b) },
  '/v2/account': { GET: (s, r) => getAccount(s, r), PUT: (s, r, u, b) => updateAccount(s, r, b) },
  '/v2/storage': { PUT: (s, r, u, b) => writeStorage(s, r, b), POST: (s, r, u, b) => readStorage(s, r, b) },
};

const MAX_REQUEST_BYTES = 262144;

function sendJson(res, status, body, extraHeaders) {
  const text = jitterSpaces(JSON.stringify(prune(body)));
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text), ...(extraHeaders || {}) });
  res.end(text);
}

function sendError(res, err) {
  const headers = err.status === 401 ? { 'Www-Authenticate': err.message } : undefined;
  sendJson(res, err.status, { code: err.code, message: err.message }, headers);
}

function handleHttp(state, req, res) {
  const url = new URL(req.url, 'http://localhost');
  const route = ROUTES[url.pathname];
  const chunks = [];
  let size = 0;
  let tooLarge = false;
  req.on('data', (c) => {
    size += c.length;
    if (size > MAX_REQUEST_BYTES) { tooLarge = true; return; }
    chunks.push(c);
  });
  req.on('end', () => {
    try {
      if (!route) throw new ApiError(404, 5, 'Not Found');
      const handler = route[req.method];
      if (!handler) throw new ApiError(501, 12, 'Method Not Allowed');
      if (tooLarge) throw badInput('http: request body too large');
      let body = {};
      const text = Buffer.concat(chunks).toString('utf8');
      if (req.method !== 'GET' && text.trim() !== '') {
        try { body = JSON.parse(text); } catch (e) { throw badInput('unexpected EOF'); }
        if (body === null || typeof body !== 'object' || Array.isArray(body)) throw badInput('invalid JSON body');
      }
      const out = handler(state, req, url, body);
      sendJson(res, out.status, out.body);
    } catch (e) {
      if (e instanceof ApiError) sendError(res, e);
      else { log(state, `internal error: ${e.stack}`); sendError(res, new ApiError(500, 13, 'Internal error')); }
    }
  });
}

// ---------------------------------------------------------------------------------------
// Realtime

const MAX_WS_MESSAGE = 4096;

// The members each realtime message may carry; anything else is fatal, as on the stock server.
const RT_FIELDS = {
  ping: [],
  pong: [],
  matchmaker_add: ['min_count', 'max_count', 'query', 'string_properties', 'numeric_properties', 'count_multiple'],
  matchmaker_remove: ['ticket'],
  match_join: ['match_id', 'token', 'metadata'],
  match_leave: ['match_id'],
  match_create: ['name'],
  match_data_send: ['match_id', 'op_code', 'data', 'presences', 'reliable'],
};
const PRESENCE_FIELDS = ['user_id', 'session_id', 'username', 'persistence', 'status'];

class FatalFrame extends Error {}

function checkFields(obj, allowed, what) {
  if (obj === null || typeof obj !== 'object' || Array.isArray(obj)) throw new FatalFrame(`${what} is not an object`);
  for (const k of Object.keys(obj)) if (!allowed.includes(k)) throw new FatalFrame(`unknown field ${what}.${k}`);
}

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

function int64Field(v, what) {
  if (v === undefined || v === null) return 0n;
  let n;
  if (typeof v === 'number' && Number.isInteger(v)) n = BigInt(v);
  else if (typeof v === 'string' && /^-?\d+$/.test(v)) n = BigInt(v);
  else throw new FatalFrame(`bad int64 ${what}`);
  if (n < INT64_MIN || n > INT64_MAX) throw new FatalFrame(`int64 out of range ${what}`);
  return n;
}

function int32Field(v, what) {
  if (v === undefined || v === null) return 0;
  if (typeof v === 'number' && Number.isInteger(v)) return v;
  throw new FatalFrame(`bad int32 ${what}`);
}

function stringField(v, what) {
  if (v === undefined || v === null) return '';
  if (typeof v !== 'string') throw new FatalFrame(`bad string ${what}`);
  return v;
}

function stringMap(v, what) {
  if (v === undefined || v === null) return {};
  if (typeof v !== 'object' || Array.isArray(v)) throw new FatalFrame(`bad map ${what}`);
  for (const x of Object.values(v)) if (typeof x !== 'string') throw new FatalFrame(`bad map value ${what}`);
  return v;
}

function numberMap(v, what) {
  if (v === undefined || v === null) return {};
  if (typeof v !== 'object' || Array.isArray(v)) throw new FatalFrame(`bad map ${what}`);
  for (const x of Object.values(v)) if (typeof x !== 'number') throw new FatalFrame(`bad map value ${what}`);
  return v;
}

// The subset of the matchmaker's query language that clients use: space-separated clauses,
// each optionally prefixed by + (must) or - (must not), of the form properties.NAME:VALUE,
// properties.NAME:>=N (also >, <, <=), or *.
function parseQuery(q) {
  const clauses = [];
  const text = (q || '').trim();
  if (text === '' || text === '*') return clauses;
  const re = /([+-]?)(?:"[^"]*"|[^\s"]+(?::"[^"]*")?)/g;
  let m;
  while ((m = re.exec(text)) !== null) {
    let token = m[0];
    const occur = token[0] === '+' ? 'must' : token[0] === '-' ? 'not' : 'should';
    if (occur !== 'should') token = token.slice(1);
    clauses.push({ occur, test: clauseTest(token) });
  }
  return clauses;
}

function clauseTest(token) {
  if (token === '*') return () => true;
  const colon = token.indexOf(':');
  if (colon < 0 || !token.startsWith('properties.')) return () => false;
  const name = token.slice('properties.'.length, colon);
  let value = token.slice(colon + 1);
  const cmp = /^(>=|<=|>|<)/.exec(value);
  if (cmp) {
    const n = Number(value.slice(cmp[0].length));
    if (!Number.isFinite(n)) return () => false;
    return (t) => {
      const v = t.numericProperties[name];
      if (typeof v !== 'number') return false;
      switch (cmp[0]) { case '>=': return v >= n; case '<=': return v <= n; case '>': return v > n; default: return v < n; }
    };
  }
  if (value.length >= 2 && value[0] === '"' && value[value.length - 1] === '"') value = value.slice(1, -1);
  return (t) => {
    if (Object.prototype.hasOwnProperty.call(t.stringProperties, name)) return t.stringProperties[name] === value;
    if (Object.prototype.hasOwnProperty.call(t.numericProperties, name)) return String(t.numericProperties[name]) === value || t.numericProperties[name] === Number(value);
    return false;
  };
}

function queryMatches(clauses, candidate) {
  let hasMust = false;
  let shouldHit = false;
  let hasShould = false;
  for (const c of clauses) {
    const hit = c.test(candidate);
    if (c.occur === 'must') { hasMust = true; if (!hit) return false; }
    else if (c.occur === 'not') { if (hit) return false; }
    else { hasShould = true; if (hit) shouldHit = true; }
  }
  return hasMust || !hasShould || shouldHit;
}

class Realtime {
  constructor(state, server) {
    this.state = state;
    this.opts = state.opts;
    this.sessions = new Map(); // session id -> session
    this.tickets = [];         // in arrival order
    // match id -> { id, members: Map(session id -> presence), serial, expected, joins, held }
    this.matches = new Map();
    // What the matchmaker decided about a match before anyone joined it: match id -> { serial,
    // sessions }, kept while its token can still create it.
    this.formed = new Map();
    this.matchSerial = 0;
    this.wss = new WebSocketServer({ noServer: true, maxPayload: MAX_WS_MESSAGE, perMessageDeflate: false });
    server.on('upgrade', (req, socket, head) => this.upgrade(req, socket, head));
    this.mmTimer = setInterval(() => this.matchmake(), Math.max(10, this.opts.matchmakerInterval * 1000));
    // Fine-grained, so that a silent client is dropped close to its pong deadline (25.0 s on
    // the stock server), not up to half a ping period later.
    this.pingTimer = setInterval(() => this.keepAlive(), Math.max(10, Math.min(1000, Math.min(this.opts.pingPeriod, this.opts.pongWait) * 1000 / 20)));
    this.lastPing = Date.now();
  }

  upgrade(req, socket, head) {
    const url = new URL(req.url, 'http://localhost');
    const reject = (status, text) => {
      socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\nContent-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(text)}\r\nConnection: close\r\n\r\n${text}`);
    };
    if (url.pathname !== '/ws') return reject(404, 'Not Found');
    let token = url.searchParams.get('token');
    if (!token && req.headers.authorization && req.headers.authorization.startsWith('Bearer ')) token = req.headers.authorization.slice(7);
    const format = url.searchParams.get('format') || 'json';
    if (format !== 'json') {
      // The stock server also speaks protobuf; this stand-in only the JSON format.
      return reject(400, format === 'protobuf' ? 'Protobuf format not supported by the test server' : 'Invalid format parameter');
    }
    const claims = this.state.sessionClaims(token);
    if (!claims) return reject(401, 'Missing or invalid token');
    const status = url.searchParams.get('status') === 'true';
    this.wss.handleUpgrade(req, socket, head, (ws) => this.open(ws, claims, status));
  }

  open(ws, claims, status) {
    const s = {
      id: crypto.randomUUID(), ws, userId: claims.uid, username: claims.usn,
      deadline: Date.now() + this.opts.pongWait * 1000, received: 0, closed: false,
    };
    s.presence = { user_id: s.userId, session_id: s.id, username: s.username };
    this.sessions.set(s.id, s);
    ws.on('pong', () => { s.deadline = Date.now() + this.opts.pongWait * 1000; });
    ws.on('message', (data, isBinary) => this.message(s, data, isBinary));
    ws.on('close', () => this.gone(s));
    ws.on('error', () => this.gone(s));
    // With status=true the stock server registers a status presence and tells the session so.
    if (status) this.send(s, { status_presence_event: { joins: [s.presence] } });
  }

  send(s, env) {
    if (s.closed || s.ws.readyState !== 1) return;
    s.ws.send(jitterSpaces(JSON.stringify(env)));
  }

  // Closes the socket with an empty close payload, as the stock server does.
  fatal(s, why) {
    log(this.state, `closing session ${s.id}: ${why}`);
    try { s.ws.close(); } catch (e) { s.ws.terminate(); }
    this.gone(s);
  }

  gone(s) {
    if (s.closed) return;
    s.closed = true;
    this.sessions.delete(s.id);
    this.tickets = this.tickets.filter((t) => t.session !== s);
    for (const m of this.matches.values()) if (m.members.has(s.id)) this.leave(m, s);
  }

  keepAlive() {
    const now = Date.now();
    const pinging = now - this.lastPing >= this.opts.pingPeriod * 1000;
    if (pinging) this.lastPing = now;
    for (const s of [...this.sessions.values()]) {
      if (now > s.deadline) { s.ws.terminate(); this.gone(s); continue; }
      if (pinging) { try { s.ws.ping(); } catch (e) { /* closed underneath */ } }
    }
  }

  message(s, data, isBinary) {
    if (s.closed) return;
    if (++s.received % 20 === 0) s.deadline = Date.now() + this.opts.pongWait * 1000;
    try {
      if (isBinary) throw new FatalFrame('binary frame on a json socket');
      let env;
      try { env = JSON.parse(data.toString('utf8')); } catch (e) { throw new FatalFrame('invalid JSON'); }
      if (env === null || typeof env !== 'object' || Array.isArray(env)) throw new FatalFrame('envelope is not an object');
      if (env.cid !== undefined && typeof env.cid !== 'string') throw new FatalFrame('cid is not a string');
      const members = Object.keys(env).filter((k) => k !== 'cid');
      if (members.length !== 1) throw new FatalFrame(members.length ? 'two message members' : 'no message member');
      const kind = members[0];
      if (!RT_FIELDS[kind]) throw new FatalFrame(`unknown message ${kind}`);
      checkFields(env[kind], RT_FIELDS[kind], kind);
      this.dispatch(s, env.cid, kind, env[kind]);
    } catch (e) {
      if (e instanceof FatalFrame) this.fatal(s, e.message);
      else { log(this.state, `internal error: ${e.stack}`); this.fatal(s, 'internal error'); }
    }
  }

  reply(s, cid, body) {
    const env = cid !== undefined ? { cid, ...body } : body;
    this.send(s, env);
  }

  error(s, cid, code, message) {
    this.reply(s, cid, { error: prune({ code, message }) });
  }

  dispatch(s, cid, kind, msg) {
    switch (kind) {
      case 'ping': return this.reply(s, cid, { pong: {} });
      case 'pong': return undefined;
      case 'matchmaker_add': return this.matchmakerAdd(s, cid, msg);
      case 'matchmaker_remove': return this.matchmakerRemove(s, cid, msg);
      case 'match_join': return this.matchJoin(s, cid, msg);
      case 'match_leave': return this.matchLeave(s, cid, msg);
      case 'match_create': return this.matchCreate(s, cid, msg);
      case 'match_data_send': return this.matchDataSend(s, msg);
      default: throw new FatalFrame(`unhandled ${kind}`);
    }
  }

  matchmakerAdd(s, cid, msg) {
    const min = int32Field(msg.min_count, 'min_count');
    const max = int32Field(msg.max_count, 'max_count');
    const query = stringField(msg.query, 'query');
    const sp = stringMap(msg.string_properties, 'string_properties');
    const np = numberMap(msg.numeric_properties, 'numeric_properties');
    if (msg.count_multiple !== undefined && msg.count_multiple !== null) {
      const cm = typeof msg.count_multiple === 'string' ? Number(msg.count_multiple) : msg.count_multiple;
      if (!Number.isInteger(cm)) throw new FatalFrame('bad count_multiple');
      if (cm < 1) return this.error(s, cid, 3, 'Invalid count multiple, must be >= 1');
      if (min % cm !== 0) return this.error(s, cid, 3, 'Invalid count multiple for minimum count, must divide');
      if (max % cm !== 0) return this.error(s, cid, 3, 'Invalid count multiple for maximum count, must divide');
    }
    if (min < 2) return this.error(s, cid, 3, 'Invalid minimum count, must be >= 2');
    if (max < min) return this.error(s, cid, 3, 'Invalid maximum count, must be >= minimum count');
    if (this.tickets.filter((t) => t.session === s).length >= 3) return this.error(s, cid, 0, 'Error adding to matchmaker');
    const t = {
      ticket: crypto.randomUUID(), session: s, min, max, clauses: parseQuery(query),
      stringProperties: { ...sp }, numericProperties: { ...np }, intervals: 0,
    };
    this.tickets.push(t);
    return this.reply(s, cid, { matchmaker_ticket: { ticket: t.ticket } });
  }

  matchmakerRemove(s, cid, msg) {
    const ticket = stringField(msg.ticket, 'ticket');
    const i = this.tickets.findIndex((t) => t.ticket === ticket && t.session === s);
    if (i < 0) return this.error(s, cid, 3, 'Matchmaker ticket not found');
    this.tickets.splice(i, 1);
    return this.reply(s, cid, {});
  }

  // One matchmaker interval: every ticket searches, in arrival order, for others that satisfy
  // its own query (one-sided, as with the stock server's default). Tickets of one session
  // never pair with each other; two sessions of one user may.
  matchmake() {
    const taken = new Set();
    const formed = [];
    for (const t of this.tickets) {
      if (taken.has(t)) continue;
      t.intervals++;
      const group = [t];
      const sessionsIn = new Set([t.session.id]);
      for (const c of this.tickets) {
        if (group.length >= t.max) break;
        if (c === t || taken.has(c) || sessionsIn.has(c.session.id)) continue;
        if (!queryMatches(t.clauses, c)) continue;
        if (c.min > t.max || c.max < t.min) continue;
        group.push(c);
        sessionsIn.add(c.session.id);
      }
      const enough = group.length >= t.max || (group.length >= t.min && t.intervals >= this.opts.matchmakerMaxIntervals);
      if (!enough) continue;
      for (const g of group) taken.add(g);
      formed.push(group);
    }
    if (formed.length === 0) return;
    this.tickets = this.tickets.filter((t) => !taken.has(t));
    for (const group of formed) {
      const mid = `${crypto.randomUUID()}.`;
      this.formed.set(mid, { serial: this.matchSerial++, sessions: group.map((g) => g.session.id) });
      setTimeout(() => this.formed.delete(mid), (this.opts.matchTokenExpiry + 1) * 1000).unref();
      const token = this.state.sessionJwt.sign({ mid, exp: nowSec() + this.opts.matchTokenExpiry });
      const users = group.map((g) => prune({
        presence: g.session.presence, string_properties: g.stringProperties, numeric_properties: g.numericProperties,
      }));
      group.forEach((g, i) => {
        this.send(g.session, { matchmaker_matched: { ticket: g.ticket, token, users, self: users[i] } });
      });
    }
  }

  matchReply(m, s, repeat) {
    const all = [...m.members.values()];
    const others = repeat ? all : all.filter((p) => p.session_id !== s.id);
    return prune({ match_id: m.id, size: others.length, presences: others, self: s.presence });
  }

  matchJoin(s, cid, msg) {
    // match_id and token are one oneof: naming both is a malformed payload.
    if (msg.token !== undefined && msg.token !== null && msg.match_id !== undefined && msg.match_id !== null) {
      throw new FatalFrame('match_join with both match_id and token');
    }
    const token = stringField(msg.token, 'token');
    const matchIdIn = stringField(msg.match_id, 'match_id');
    stringMap(msg.metadata, 'metadata');
    let m;
    if (token !== '') {
      const claims = this.state.sessionJwt.verify(token);
      if (!claims || typeof claims.mid !== 'string') return this.error(s, cid, 3, 'Invalid match token');
      m = this.matches.get(claims.mid);
      if (!m) { m = this.newMatch(claims.mid, this.formed.get(claims.mid)); this.matches.set(m.id, m); }
    } else if (matchIdIn !== '') {
      if (!/^[0-9a-f-]{36}\.[^.]*$/i.test(matchIdIn) || !UUID_RE.test(matchIdIn.slice(0, 36))) {
        return this.error(s, cid, 3, 'Invalid match ID');
      }
      m = this.matches.get(matchIdIn);
      if (!m || m.members.size === 0) return this.error(s, cid, 4, 'Match not found');
    } else {
      return this.error(s, cid, 3, 'No match ID or token found');
    }
    if (m.members.has(s.id)) return this.reply(s, cid, { match: this.matchReply(m, s, true) });
    m.members.set(s.id, s.presence);
    const joinIndex = m.joins++;
    const order = this.joinOrder(m, joinIndex);
    log(this.state, `match ${m.serial}, joiner ${joinIndex}: join order ${order}`);
    const answer = { match: this.matchReply(m, s, false) };
    if (order === JOIN_REPLY_FIRST) this.reply(s, cid, answer);
    for (const id of m.members.keys()) {
      const member = this.sessions.get(id);
      if (member) this.send(member, { match_presence_event: { match_id: m.id, joins: [s.presence] } });
    }
    this.releaseHeld(m, s);
    if (order === JOIN_OWN_EVENT_FIRST) this.reply(s, cid, answer);
    else if (order === JOIN_OPPONENT_FIRST) this.holdReply(m, s, cid, answer);
    return undefined;
  }

  newMatch(id, formed) {
    return {
      id, members: new Map(), serial: formed ? formed.serial : this.matchSerial++,
      expected: formed ? formed.sessions : null, joins: 0, held: [],
    };
  }

  joinOrder(m, joinIndex) {
    if (this.opts.joinOrder !== null) return this.opts.joinOrder;
    if (this.opts.joinOrderSeed !== null) return joinOrderFor(this.opts.joinOrderSeed, m.serial, joinIndex);
    return JOIN_REPLY_FIRST;
  }

  // JOIN_OPPONENT_FIRST: the reply waits for the next joiner's event, or JOIN_HOLD_MS.
  holdReply(m, s, cid, answer) {
    const missing = m.expected ? m.expected.filter((id) => !m.members.has(id)) : null;
    if (missing && missing.length === 0) return this.reply(s, cid, answer);
    const entry = { session: s, cid, answer };
    entry.timer = setTimeout(() => {
      m.held = m.held.filter((e) => e !== entry);
      this.reply(s, cid, answer);
    }, JOIN_HOLD_MS);
    m.held.push(entry);
    return undefined;
  }

  // Replies held for the join event of `joiner`, which the holders have just been sent.
  releaseHeld(m, joiner) {
    const ready = m.held.filter((e) => e.session !== joiner);
    m.held = m.held.filter((e) => e.session === joiner);
    for (const e of ready) {
      clearTimeout(e.timer);
      this.reply(e.session, e.cid, e.answer);
    }
  }

  matchCreate(s, cid) {
    const m = this.newMatch(`${crypto.randomUUID()}.`, null);
    m.members.set(s.id, s.presence);
    m.joins = 1;
    this.matches.set(m.id, m);
    this.reply(s, cid, { match: prune({ match_id: m.id, size: 1, self: s.presence }) });
    this.send(s, { match_presence_event: { match_id: m.id, joins: [s.presence] } });
  }

  leave(m, s) {
    m.members.delete(s.id);
    for (const id of m.members.keys()) {
      const member = this.sessions.get(id);
      if (member) this.send(member, { match_presence_event: { match_id: m.id, leaves: [s.presence] } });
    }
    // A relayed match ends with its last member; its token can start it again.
    if (m.members.size === 0) this.matches.delete(m.id);
  }

  matchLeave(s, cid, msg) {
    const id = stringField(msg.match_id, 'match_id');
    const m = this.matches.get(id);
    if (m && m.members.has(s.id)) this.leave(m, s);
    return this.reply(s, cid, {});
  }

  matchDataSend(s, msg) {
    const id = stringField(msg.match_id, 'match_id');
    const opCode = int64Field(msg.op_code, 'op_code');
    const dataText = stringField(msg.data, 'data');
    const reliable = msg.reliable === true;
    if (msg.reliable !== undefined && typeof msg.reliable !== 'boolean') throw new FatalFrame('bad bool reliable');
    if (!Array.isArray(msg.presences) && msg.presences !== undefined && msg.presences !== null) throw new FatalFrame('bad presences');
    const targets = msg.presences || [];
    for (const p of targets) checkFields(p, PRESENCE_FIELDS, 'presence');
    const data = dataText === '' ? Buffer.alloc(0) : decodeBase64Loose(dataText);
    if (data === null) throw new FatalFrame('bad base64');
    if (!/^[0-9a-f-]{36}\.[^.]*$/i.test(id) || !UUID_RE.test(id.slice(0, 36))) return this.error(s, undefined, 3, 'Invalid match ID');
    const m = this.matches.get(id);
    if (!m || !m.members.has(s.id)) return undefined;
    let recipients;
    if (targets.length > 0) {
      if (targets.some((p) => !UUID_RE.test(p.user_id || ''))) return undefined;
      const wanted = new Set(targets.map((p) => p.session_id));
      recipients = [...m.members.keys()].filter((sid) => wanted.has(sid));
    } else {
      recipients = [...m.members.keys()].filter((sid) => sid !== s.id);
    }
    const out = prune({
      match_id: m.id, presence: s.presence, op_code: opCode === 0n ? '' : opCode.toString(),
      data: data.length ? data.toString('base64') : '', reliable,
    });
    for (const sid of recipients) {
      const member = this.sessions.get(sid);
      if (member) this.send(member, { match_data: out });
    }
    return undefined;
  }

  close() {
    clearInterval(this.mmTimer);
    clearInterval(this.pingTimer);
    for (const m of this.matches.values()) for (const e of m.held) clearTimeout(e.timer);
    for (const s of this.sessions.values()) s.ws.terminate();
  }
}

function log(state, text) {
  if (!state.opts.quiet) process.stderr.write(`[server] ${text}\n`);
}

// ---------------------------------------------------------------------------------------

function start(opts) {
  const state = new State(opts);
  const handler = (req, res) => handleHttp(state, req, res);
  const server = opts.tlsCert
    ? https.createServer({ cert: fs.readFileSync(opts.tlsCert), key: fs.readFileSync(opts.tlsKey) }, handler)
    : http.createServer(handler);
  const rt = new Realtime(state, server);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(opts.port, opts.host, () => resolve({ server, rt, state, port: server.address().port }));
  });
}

module.exports = {
  start, parseArgs, parseQuery, queryMatches, jsonbText, joinOrderFor,
  JOIN_REPLY_FIRST, JOIN_OWN_EVENT_FIRST, JOIN_OPPONENT_FIRST, JOIN_HOLD_MS,
};

if (require.main === module) {
  let opts;
  try { opts = parseArgs(process.argv); } catch (e) {
    process.stderr.write(`${e.message}\n`);
    process.exit(2);
  }
  start(opts).then(({ server, rt, port }) => {
    process.stdout.write(`listening ${port}\n`);
    const stop = () => { rt.close(); server.close(); process.exit(0); };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);
    if (opts.exitWithStdin) {
      // A test harness that dies without stopping us closes our stdin; leave with it.
      process.stdin.on('end', stop);
      process.stdin.on('error', stop);
      process.stdin.resume();
    }
  }).catch((e) => {
    process.stderr.write(`cannot listen: ${e.message}\n`);
    process.exit(1);
  });
}
