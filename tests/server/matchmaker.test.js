// The stand-in's matchmaker query rules and storage value rendering, against the stock
// server's observed behaviour.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { parseQuery, queryMatches, jsonbText } = require('./server.js');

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
