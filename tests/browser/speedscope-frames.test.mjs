// The frames example's trace (tests/RunFramesExample.sh writes it), its
// frames track opened in speedscope's own page: every frame must be a row
// of its own at the top level, its total its self time. A frame that ended
// a hair after the next one began once held that one, and so every later
// frame, as a child.
//
//   TRACE_FILE="Code Profiler Trace.json" node --test speedscope-frames.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser } from './lib/browser.mjs';
import { frameName, openSandwich, serveTrace } from './lib/speedscope.mjs';

const tracePath = process.env.TRACE_FILE;
if (!tracePath) throw new Error('TRACE_FILE must name the trace to open');
const events = JSON.parse(readFileSync(tracePath, 'utf8')).traceEvents;

// The frames track alone, so that it is the profile speedscope shows.
const track = events.find((event) => event.name === 'thread_name' && event.args.name === 'Frames');
if (!track) throw new Error(`${tracePath} has no frames track`);
const trackEvents = events.filter((event) => event.tid === track.tid && event.pid === track.pid);
const frames = trackEvents.filter((event) => event.cat === 'frame');

let server;
let browser;
before(async () => {
  server = await serveTrace(JSON.stringify({ traceEvents: trackEvents }));
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

test('the frames track is one flat row: each frame ends where the next one starts', async () => {
  assert.ok(frames.length >= 100, `the example's frames: ${frames.length}`);
  for (let i = 0; i + 1 < frames.length; ++i)
    assert.equal(frames[i].ts + frames[i].dur, frames[i + 1].ts, `the end of ${frames[i].name}`);
  // Tall enough for every row to be drawn.
  const { rows, errors, elsewhere } = await openSandwich(browser, server, { height: 40 * frames.length + 400 });
  assert.deepEqual(rows.map(([, , name]) => name).sort(), frames.map(frameName).sort());
  for (const [total, self, name] of rows) assert.equal(total, self, `${name} holds no other frame`);
  assert.deepEqual(errors, []);
  assert.deepEqual(elsewhere, []);
});
