// The page's duration texts against the table of cases that the summary's
// C++ rule is held to as well (tests/golden/duration-texts.txt).
//   node --test duration-text.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { reportScripts } from './lib/report-scripts.mjs';

const { durationText } = reportScripts('report-text.js');
const table = readFileSync(new URL('../golden/duration-texts.txt', import.meta.url), 'utf8');
const SPECIAL = { inf: Infinity, '-inf': -Infinity, nan: NaN };

test('writes every duration of the table as the summary does', () => {
  const wrong = [];
  for (const line of table.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [seconds, text] = line.split('\t');
    const value = seconds in SPECIAL ? SPECIAL[seconds] : Number(seconds);
    assert.ok(!Number.isNaN(value) || seconds === 'nan', `not a number: ${seconds}`);
    const written = durationText(value);
    if (written !== text) wrong.push(`${seconds} s: "${written}", the table says "${text}"`);
  }
  assert.deepEqual(wrong, []);
});

test('shows a missing figure as a dash', () => {
  assert.equal(durationText(null), '\u2014');
  assert.equal(durationText(undefined), '\u2014');
});
