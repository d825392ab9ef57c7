// A trace the profiler wrote, opened in speedscope's own page (the viewer
// its npm package ships), served with the trace from 127.0.0.1: the Sandwich
// view must show one row per record, with the sum of its calls. Which trace:
// TRACE_FILE (tests/TraceFixture.cpp writes it).
//
//   TRACE_FILE="Code Profiler Trace.json" node --test speedscope.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser } from './lib/browser.mjs';
import { callSums, milliseconds, openSandwich, serveTrace } from './lib/speedscope.mjs';

const tracePath = process.env.TRACE_FILE;
if (!tracePath) throw new Error('TRACE_FILE must name the trace to open');
const trace = readFileSync(tracePath);

let server;
let browser;
before(async () => {
  server = await serveTrace(trace);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

test('the Sandwich view has one row per record with the sum of its calls', async () => {
  const { rows, errors, elsewhere } = await openSandwich(browser, server);
  const shown = new Map(rows.map(([total, self, name]) => [name, { total: milliseconds(total), self: milliseconds(self) }]));
  const sums = callSums(JSON.parse(trace.toString('utf8')).traceEvents);
  assert.equal(rows.length, sums.size, `one row per record: ${JSON.stringify(rows)}`);
  for (const [name, sum] of sums) {
    assert.ok(shown.has(name), `a row for ${name}`);
    assert.equal(shown.get(name).total, sum, `the total of ${name}`);
  }
  // The fixture's figures, the self times as the profiler counts them: a
  // row by the record's name alone, as its calls carry no args.
  assert.deepEqual(Object.fromEntries(shown), {
    Frame: { total: 45, self: 32 },
    Load: { total: 30, self: 26 },
    Draw: { total: 17, self: 17 },
  });
  assert.deepEqual(errors, []);
  assert.deepEqual(elsewhere, []);
});
