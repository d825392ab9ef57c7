// speedscope's own page (the viewer its npm package ships) with one trace,
// served from 127.0.0.1 and nothing else, and its Sandwich view read back.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, normalize, sep } from 'node:path';

const viewer = join(dirname(createRequire(import.meta.url).resolve('speedscope/package.json')), 'dist', 'release');

// The viewer's files and the trace, to this machine alone.
export function serveTrace(trace) {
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

// Opens the served trace in its Sandwich view; gives its rows as
// [total, self, name] texts, the page's errors, the requests that went
// elsewhere, and the milliseconds from opening the page to the rows.
// A taller viewport shows more of the table's rows, which it draws only
// where they are seen.
export async function openSandwich(browser, server, { timeout = 20000, height = 900 } = {}) {
  const origin = `http://127.0.0.1:${server.address().port}`;
  const page = await browser.newPage({ viewport: { width: 1400, height } });
  const errors = [];
  const elsewhere = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('data:')) elsewhere.push(request.url());
  });
  const started = Date.now();
  // Straight to the Sandwich view: no time-ordered chart drawn first.
  await page.goto(`${origin}/index.html#profileURL=${encodeURIComponent(`${origin}/trace.json`)}&view=sandwich`);
  // The table's rows: a total, a self time and the frame's name, in cells.
  const readRows = () => Array.from(document.querySelectorAll('table tr'))
    .filter((row) => row.querySelectorAll('td').length === 3)
    .map((row) => Array.from(row.cells).map((cell) => cell.textContent.trim()));
  await page.waitForFunction(() => document.querySelectorAll('table td').length > 0, null, { timeout });
  const openedMs = Date.now() - started;
  const rows = await page.evaluate(readRows);
  await page.close();
  return { rows, errors, elsewhere, openedMs };
}

// The frame speedscope makes of an event: its name, and its args where it has them.
export function frameName(event) {
  return event.args === undefined ? event.name : `${event.name} ${JSON.stringify(event.args)}`;
}

// What the trace says each frame's calls add up to, in milliseconds.
export function callSums(traceEvents) {
  const sums = new Map();
  for (const event of traceEvents) {
    if (event.ph !== 'X') continue;
    const key = frameName(event);
    sums.set(key, (sums.get(key) || 0) + event.dur / 1000);
  }
  return sums;
}

// "45.00ms" or "1.23s" as milliseconds.
export function milliseconds(text) {
  const [, value, unit] = /^([\d.]+)(ms|s)/.exec(text);
  return Number(value) * (unit === 's' ? 1000 : 1);
}
