// The page's share texts against the table of cases that the summary's C++
// rule is held to as well (tests/golden/share-texts.txt).
//   node --test share-text.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { reportScripts } from './lib/report-scripts.mjs';

const { shareText } = reportScripts('report-text.js');
const table = readFileSync(new URL('../golden/share-texts.txt', import.meta.url), 'utf8');
const SPECIAL = { inf: Infinity, '-inf': -Infinity, nan: NaN };

test('writes every share of the table as the summary does', () => {
  const wrong = [];
  for (const line of table.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [share, text] = line.split('\t');
    const value = share in SPECIAL ? SPECIAL[share] : Number(share);
    assert.ok(!Number.isNaN(value) || share === 'nan', `not a number: ${share}`);
    const written = shareText(value);
    if (written !== text) wrong.push(`a share of ${share}: "${written}", the table says "${text}"`);
  }
  assert.deepEqual(wrong, []);
});

test('shows a missing figure as a dash', () => {
  assert.equal(shareText(null), '\u2014');
  assert.equal(shareText(undefined), '\u2014');
});
