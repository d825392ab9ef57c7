// A trace the profiler wrote, opened in speedscope's own page (the viewer
// its npm package ships), served with the trace from 127.0.0.1: the Sandwich
// view must show one row per record, with the sum of its calls. Which trace:
// TRACE_FILE (tests/TraceFixture.cpp writes it).
//
//   TRACE_FILE="Code Profiler Trace.json" node --test speedscope.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, normalize, sep } from 'node:path';
import { launchBrowser } from './lib/browser.mjs';

const tracePath = process.env.TRACE_FILE;
if (!tracePath) throw new Error('TRACE_FILE must name the trace to open');
const trace = readFileSync(tracePath);
const viewer = join(dirname(createRequire(import.meta.url).resolve('speedscope/package.json')), 'dist', 'release');

// The viewer's files and the trace, nothing else, to this machine alone.
function serve() {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    if (path === '/trace.json') {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(trace);
      return;
    }
    const file = normalize(join(viewer, path === '/' ? 'index.html' : path));
    let body;
    try {
      if (!file.startsWith(viewer + sep)) throw new Error('outside the viewer');
      body = readFileSync(file);
    } catch {
      response.writeHead(404);
      response.end();
      return;
    }
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
    const type = types[file.slice(file.lastIndexOf('.'))];
    response.writeHead(200, type ? { 'content-type': type } : {});
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// What the trace says each record's calls add up to, in milliseconds.
function callSums() {
  const sums = new Map();
  for (const event of JSON.parse(trace.toString('utf8')).traceEvents) {
    if (event.ph !== 'X') continue;
    const key = `${event.name} ${JSON.stringify(event.args)}`;
    sums.set(key, (sums.get(key) || 0) + event.dur / 1000);
  }
  return sums;
}

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

test('the Sandwich view has one row per record with the sum of its calls', async () => {
  const origin = `http://127.0.0.1:${server.address().port}`;
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  const elsewhere = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('data:')) elsewhere.push(request.url());
  });
  await page.goto(`${origin}/index.html#profileURL=${encodeURIComponent(`${origin}/trace.json`)}`);
  await page.getByText('Sandwich').first().click();
  // The table's rows: a total, a self time and the frame's name, in cells.
  const readRows = () => Array.from(document.querySelectorAll('table tr'))
    .filter((row) => row.querySelectorAll('td').length === 3)
    .map((row) => Array.from(row.cells).map((cell) => cell.textContent.trim()));
  await page.waitForFunction(() => document.querySelectorAll('table td').length > 0, null, { timeout: 20000 });
  const rows = await page.evaluate(readRows);

  const milliseconds = (text) => Number(/^([\d.]+)ms/.exec(text)[1]);
  const shown = new Map(rows.map(([total, self, name]) => [name, { total: milliseconds(total), self: milliseconds(self) }]));
  const sums = callSums();
  assert.equal(rows.length, sums.size, `one row per record: ${JSON.stringify(rows)}`);
  for (const [name, sum] of sums) {
    assert.ok(shown.has(name), `a row for ${name}`);
    assert.equal(shown.get(name).total, sum, `the total of ${name}`);
  }
  // The fixture's figures, the self times as the profiler counts them.
  assert.deepEqual(Object.fromEntries(shown), {
    'Frame {"location":"Loop()","notes":""}': { total: 45, self: 32 },
    'Load {"location":"Level()","notes":""}': { total: 30, self: 26 },
    'Draw {"location":"Scene()","notes":""}': { total: 17, self: 17 },
  });
  assert.deepEqual(errors, []);
  assert.deepEqual(elsewhere, []);
});
