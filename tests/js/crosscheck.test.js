// The official JavaScript client against the stand-in server: if the stand-in drifted from the
// real server's protocol, this client would notice.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawn } = require('node:child_process');

// nakama-js expects a browser-style WebSocket global; Node 20 has none of its own.
globalThis.WebSocket = require('ws');
const { Client } = require('@heroiclabs/nakama-js');

const SERVER = path.join(__dirname, '..', 'server', 'server.js');
const KEY = 'crosscheck-key';

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [SERVER, '--port', '0', '--key', KEY, '--matchmaker-interval', '0.2', '--quiet'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d.toString();
      const m = /listening (\d+)/.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`stand-in server exited with ${code}`)));
  });
}

function waitFor(predicate, what, ms = 10000) {
  return new Promise((resolve, reject) => {
    const start = Date.now();
    const timer = setInterval(() => {
      if (predicate()) { clearInterval(timer); resolve(); }
      else if (Date.now() - start > ms) { clearInterval(timer); reject(new Error(`timed out waiting for ${what}`)); }
    }, 10);
  });
}

function player(client, tag) {
  const p = { tag, presenceEvents: [], data: [], matched: null };
  p.socket = client.createSocket(false, false);
  p.socket.onmatchpresence = (e) => p.presenceEvents.push(e);
  p.socket.onmatchdata = (d) => p.data.push(d);
  p.socket.onmatchmakermatched = (m) => { p.matched = m; };
  return p;
}

test('nakama-js logs in, stores, matchmakes and exchanges match data through the stand-in', async (t) => {
  const { child, port } = await startServer();
  t.after(() => child.kill('SIGTERM'));
  const client = new Client(KEY, '127.0.0.1', String(port), false);
  const run = `${process.pid}-${Date.now()}`;

  // Device authentication, twice: the second call returns the same account, not created.
  const a = player(client, 'a');
  const b = player(client, 'b');
  a.session = await client.authenticateDevice(`js-device-a-${run}`, true, `js-a-${run}`);
  b.session = await client.authenticateDevice(`js-device-b-${run}`, true);
  assert.equal(a.session.created, true);
  assert.equal(a.session.username, `js-a-${run}`);
  assert.match(a.session.user_id, /^[0-9a-f-]{36}$/);
  const again = await client.authenticateDevice(`js-device-a-${run}`, true, 'ignored-name');
  assert.equal(again.user_id, a.session.user_id);
  assert.equal(again.created, false);
  assert.equal(again.username, `js-a-${run}`);

  // A taken user name on a new device is refused with the server's code.
  await assert.rejects(client.authenticateDevice(`js-device-c-${run}`, true, `js-a-${run}`), (res) => res.status === 409);

  // Refresh: a new session token for the same user, the refresh token kept.
  const refreshed = await client.sessionRefresh(a.session);
  assert.equal(refreshed.user_id, a.session.user_id);
  assert.equal(refreshed.refresh_token, a.session.refresh_token);

  // A new user name, written as a bare string value, shows in the account and in new tokens.
  assert.equal(await client.updateAccount(refreshed, { username: `js-a2 ${run}` }), true);
  const account = await client.getAccount(refreshed);
  assert.equal(account.user.username, `js-a2 ${run}`);
  a.session = await client.sessionRefresh(refreshed);
  assert.equal(a.session.username, `js-a2 ${run}`);

  // Storage: write public, read back from the other account.
  const acks = await client.writeStorageObjects(a.session, [
    { collection: 'Tintfeud', key: 'SaveData', value: { win: 2, lost: 1 }, permission_read: 2, permission_write: 1 },
  ]);
  assert.equal(acks.acks.length, 1);
  assert.match(acks.acks[0].version, /^[0-9a-f]{32}$/);
  const read = await client.readStorageObjects(b.session, {
    object_ids: [{ collection: 'Tintfeud', key: 'SaveData', user_id: a.session.user_id }],
  });
  assert.equal(read.objects.length, 1);
  assert.deepEqual(read.objects[0].value, { win: 2, lost: 1 });
  assert.equal(read.objects[0].version, acks.acks[0].version);

  // Realtime: both connect and enter the matchmaker with the game's query.
  await a.socket.connect(a.session, true);
  await b.socket.connect(b.session, true);
  t.after(() => { a.socket.disconnect(false); b.socket.disconnect(false); });
  const props = { battle_size: '9' };
  // A ticket taken back is gone: a second removal is refused.
  const spare = await a.socket.addMatchmaker('+properties.battle_size:5', 2, 2, { battle_size: '5' });
  await a.socket.removeMatchmaker(spare.ticket);
  await assert.rejects(a.socket.removeMatchmaker(spare.ticket), (e) => e.code === 3);
  const ta = await a.socket.addMatchmaker('+properties.battle_size:9', 2, 2, props);
  const tb = await b.socket.addMatchmaker('+properties.battle_size:9', 2, 2, props);
  await waitFor(() => a.matched && b.matched, 'matchmaker_matched');
  assert.equal(a.matched.ticket, ta.ticket);
  assert.equal(b.matched.ticket, tb.ticket);
  assert.equal(a.matched.token, b.matched.token);
  assert.equal(a.matched.users.length, 2);
  assert.equal(a.matched.self.presence.user_id, a.session.user_id);

  // Join by token: the first joiner sees nobody, the second sees the first.
  const ma = await a.socket.joinMatch(undefined, a.matched.token);
  assert.equal(ma.presences, undefined);
  const mb = await b.socket.joinMatch(undefined, b.matched.token);
  assert.equal(mb.match_id, ma.match_id);
  assert.equal(mb.presences.length, 1);
  assert.equal(mb.presences[0].user_id, a.session.user_id);

  // Presence events go to every member, the joiner included.
  await waitFor(() => a.presenceEvents.length >= 2 && b.presenceEvents.length >= 1, 'presence events');
  assert.deepEqual(a.presenceEvents.map((e) => e.joins[0].user_id), [a.session.user_id, b.session.user_id]);
  assert.equal(b.presenceEvents[0].joins[0].user_id, b.session.user_id);

  // Match data reaches the other player only, with op code and bytes intact.
  const text = '{\n  "TAG" : "READY",\n  "ready" : true\n}';
  await a.socket.sendMatchState(ma.match_id, 0, text);
  await b.socket.sendMatchState(mb.match_id, 2, new Uint8Array([0, 255, 16]), undefined, true);
  await waitFor(() => b.data.length >= 1 && a.data.length >= 1, 'match data');
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(b.data.length, 1);
  assert.equal(a.data.length, 1);
  assert.equal(new TextDecoder().decode(b.data[0].data), text);
  assert.equal(b.data[0].presence.user_id, a.session.user_id);
  assert.equal(a.data[0].op_code, 2);
  assert.deepEqual(Array.from(a.data[0].data), [0, 255, 16]);
  assert.equal(a.data[0].reliable, true);

  // Leaving is a leave event for the one who stays.
  await b.socket.leaveMatch(mb.match_id);
  await waitFor(() => a.presenceEvents.some((e) => e.leaves && e.leaves.length), 'leave event');
  const leave = a.presenceEvents.find((e) => e.leaves && e.leaves.length);
  assert.equal(leave.leaves[0].user_id, b.session.user_id);
});
