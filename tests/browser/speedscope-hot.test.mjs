// The trace of a run with a hot region (tests/capture/HotRunFixture.cpp:
// 3,000,000 short calls inside 100 calls of another), cut to the trace's
// budget, opened in speedscope within 30 s: the Sandwich view has one row
// per record, each the sum of the calls the trace holds. Prints how long
// the viewer took, for docs/benchmark.md.
//
//   TRACE_FILE="Code Profiler Trace.json" node --test speedscope-hot.test.mjs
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

test('speedscope opens the hot run\'s trace within 30 s, one row per record', async () => {
  const { rows, errors, elsewhere, openedMs } = await openSandwich(browser, server, { timeout: 30000 });
  console.log(`speedscope: ${trace.length} bytes of trace, Sandwich rows after ${openedMs} ms`);
  const events = JSON.parse(trace.toString('utf8')).traceEvents;
  const regions = events.filter((event) => event.name === 'region' && event.ph === 'M').map((event) => event.args.name);
  assert.deepEqual(rows.map(([, , name]) => name).sort(), [...regions].sort());
  const sums = callSums(events);
  for (const [total, , name] of rows)
    assert.ok(Math.abs(milliseconds(total) - sums.get(name)) <= sums.get(name) * 0.01, `the total of ${name}: ${total}`);
  assert.deepEqual(errors, []);
  assert.deepEqual(elsewhere, []);
});
