// The stand-in's matchmaker query rules, storage value rendering and the orders in which it
// delivers a match's first events, against the stock server's observed behaviour.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');
const {
  start, parseArgs, parseQuery, queryMatches, jsonbText, joinOrderFor,
  JOIN_REPLY_FIRST, JOIN_OWN_EVENT_FIRST, JOIN_OPPONENT_FIRST,
} = require('./server.js');

const ticket = (stringProperties, numericProperties = {}) => ({ stringProperties, numericProperties });

test('query clauses follow the stock matchmaker', () => {
  const cases = [
    ['+properties.battle_size:9', ticket({ battle_size: '9' }), true],
    ['+properties.battle_size:9', ticket({ battle_size: '5' }), false],
    ['+properties.battle_size:9', ticket({}), false],
    ['*', ticket({ battle_size: '5' }), true],
    ['', ticket({}), true],
    // Without "+" a clause is optional when another clause holds.
    ['properties.bs:9 +properties.mode:x', ticket({ bs: '5', mode: 'x' }), true],
    ['properties.bs:9', ticket({ bs: '5' }), false],
    // Exact and case-sensitive.
    ['+properties.tag:9x', ticket({ tag: '9X' }), false],
    ['+properties.tag:9x', ticket({ tag: '9x' }), true],
    // Numeric properties by value and by range.
    ['+properties.rating:9', ticket({}, { rating: 9 }), true],
    ['+properties.rating:>=9', ticket({}, { rating: 12 }), true],
    ['+properties.rating:>=9', ticket({}, { rating: 8 }), false],
    ['-properties.region:eu', ticket({ region: 'eu' }), false],
    // A query the stock server still accepts but that matches nothing.
    ['+properties.x:(', ticket({ x: '(' }), true],
    ['+properties.x:(', ticket({ x: 'y' }), false],
  ];
  for (const [query, t, expected] of cases) {
    assert.equal(queryMatches(parseQuery(query), t), expected, `${query} against ${JSON.stringify(t)}`);
  }
});

test('stored values come back in the JSONB layout', () => {
  assert.equal(jsonbText({ wins: 3, name: 'x' }), '{"name": "x", "wins": 3}');
  // Keys by length first, then bytes.
  assert.equal(jsonbText({ bb: 1, a: [1, { d: 2, c: 3 }] }), '{"a": [1, {"c": 3, "d": 2}], "bb": 1}');
});

// ---------------------------------------------------------------------------------------
// Join orders, seen by two real sockets per match

async function withServer(extra, body) {
  const args = ['node', 'server.js', '--port', '0', '--quiet', '--matchmaker-interval', '0.05', ...extra];
  const { server, rt, port } = await start(parseArgs(args));
  try {
    await body(port);
  } finally {
    rt.close();
    server.close();
  }
}

let devices = 0;
async function login(port) {
  const res = await fetch(`http://127.0.0.1:${port}/v2/account/authenticate/device`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Basic ${Buffer.from('defaultkey:').toString('base64')}` },
    body: JSON.stringify({ id: `join-order-${process.pid}-${++devices}` }),
  });
  assert.equal(res.status, 200);
  return (await res.json()).token;
}

function waitFor(predicate, what, ms = 5000) {
  return new Promise((resolve, reject) => {
    const begin = Date.now();
    const timer = setInterval(() => {
      if (predicate()) { clearInterval(timer); resolve(); }
      else if (Date.now() - begin > ms) { clearInterval(timer); reject(new Error(`timed out waiting for ${what}`)); }
    }, 5);
  });
}

// A socket that keeps every envelope it receives, in order.
async function player(port) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?format=json&token=${await login(port)}`);
  const p = { ws, got: [] };
  ws.on('message', (d) => p.got.push(JSON.parse(d.toString())));
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  p.send = (env) => ws.send(JSON.stringify(env));
  return p;
}

// What a joiner heard after its match_join, reduced to the three things whose order varies:
// its reply, its own join event, the other player's join event.
function heard(p) {
  const out = [];
  for (const env of p.got) {
    if (env.cid === p.cid && env.match) out.push('reply');
    const joins = env.match_presence_event && env.match_presence_event.joins;
    if (joins) for (const j of joins) out.push(j.session_id === p.session ? 'own' : 'other');
  }
  return out;
}

// Two players matched with each other, both with their session ids and the common token.
async function matchedPair(port) {
  const a = await player(port);
  const b = await player(port);
  for (const p of [a, b]) p.send({ cid: 'mm', matchmaker_add: { min_count: 2, max_count: 2, query: '*' } });
  await waitFor(() => [a, b].every((p) => p.got.some((e) => e.matchmaker_matched)), 'matchmaker_matched');
  for (const p of [a, b]) {
    const m = p.got.find((e) => e.matchmaker_matched).matchmaker_matched;
    p.session = m.self.presence.session_id;
    p.token = m.token;
    p.got = [];
  }
  return [a, b];
}

// The first joins; once it has its own join event (every order sends that at once), the
// second joins; both wait for everything a join brings them.
async function joinInTurn(a, b) {
  a.cid = 'ja';
  a.send({ cid: a.cid, match_join: { token: a.token } });
  await waitFor(() => heard(a).includes('own'), 'the first joiner\'s own join event');
  b.cid = 'jb';
  b.send({ cid: b.cid, match_join: { token: b.token } });
  await waitFor(() => heard(a).length === 3 && heard(b).length === 2, 'both joins delivered');
  const reply = b.got.find((e) => e.cid === b.cid).match;
  assert.deepEqual(reply.presences.map((x) => x.session_id), [a.session], 'the second joiner sees the first in its reply');
}

const FIRST_JOINER = {
  [JOIN_REPLY_FIRST]: ['reply', 'own', 'other'],
  [JOIN_OWN_EVENT_FIRST]: ['own', 'reply', 'other'],
  [JOIN_OPPONENT_FIRST]: ['own', 'other', 'reply'],
};
// The first is in already: nothing to hold the second's reply for.
const SECOND_JOINER = {
  [JOIN_REPLY_FIRST]: ['reply', 'own'],
  [JOIN_OWN_EVENT_FIRST]: ['own', 'reply'],
  [JOIN_OPPONENT_FIRST]: ['own', 'reply'],
};

test('join order options', () => {
  const parse = (...extra) => parseArgs(['node', 'server.js', ...extra]);
  assert.equal(parse().joinOrder, null);
  assert.equal(parse('--join-event-first').joinOrder, JOIN_OWN_EVENT_FIRST);
  assert.equal(parse('--join-order', '2').joinOrder, JOIN_OPPONENT_FIRST);
  assert.equal(parse('--join-order-seed', '7').joinOrderSeed, 7);
  for (const bad of [['--join-order', '3'], ['--join-order', '1.5'], ['--join-order', '-1'], ['--join-order-seed', 'x'], ['--join-order']]) {
    assert.throws(() => parse(...bad), /join-order/, bad.join(' '));
  }
});

test('each forced join order reaches both joiners as named', async () => {
  for (const order of [JOIN_REPLY_FIRST, JOIN_OWN_EVENT_FIRST, JOIN_OPPONENT_FIRST]) {
    await withServer(['--join-order', String(order)], async (port) => {
      const [a, b] = await matchedPair(port);
      await joinInTurn(a, b);
      assert.deepEqual(heard(a), FIRST_JOINER[order], `first joiner, order ${order}`);
      assert.deepEqual(heard(b), SECOND_JOINER[order], `second joiner, order ${order}`);
      a.ws.close();
      b.ws.close();
    });
  }
});

test('without a join option the first joiner sees its reply first', async () => {
  await withServer([], async (port) => {
    const [a, b] = await matchedPair(port);
    await joinInTurn(a, b);
    assert.deepEqual(heard(a), FIRST_JOINER[JOIN_REPLY_FIRST]);
    assert.deepEqual(heard(b), SECOND_JOINER[JOIN_REPLY_FIRST]);
    a.ws.close();
    b.ws.close();
  });
});

test('a held reply still comes when the other player never joins', async () => {
  await withServer(['--join-order', String(JOIN_OPPONENT_FIRST)], async (port) => {
    const [a, b] = await matchedPair(port);
    a.cid = 'ja';
    a.send({ cid: a.cid, match_join: { token: a.token } });
    await waitFor(() => heard(a).includes('reply'), 'the held reply');
    assert.deepEqual(heard(a), ['own', 'reply']);
    assert.equal(a.got.find((e) => e.cid === a.cid).match.presences, undefined, 'alone in the match');
    a.ws.close();
    b.ws.close();
  });
});

test('a seed picks each joiner\'s order per match, as joinOrderFor says', async () => {
  const seed = 1;
  const matches = 4;
  const predicted = [];
  for (let serial = 0; serial < matches; serial++) predicted.push([joinOrderFor(seed, serial, 0), joinOrderFor(seed, serial, 1)]);
  // The seed is chosen so that these matches try every order on the first joiner, the one
  // for whom all three differ.
  assert.equal(new Set(predicted.map((p) => p[0])).size, 3, JSON.stringify(predicted));
  await withServer(['--join-order-seed', String(seed)], async (port) => {
    for (let serial = 0; serial < matches; serial++) {
      const [a, b] = await matchedPair(port);
      await joinInTurn(a, b);
      assert.deepEqual(heard(a), FIRST_JOINER[predicted[serial][0]], `match ${serial}, first joiner`);
      assert.deepEqual(heard(b), SECOND_JOINER[predicted[serial][1]], `match ${serial}, second joiner`);
      a.ws.close();
      b.ws.close();
    }
  });
});
