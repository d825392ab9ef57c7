// The live view in Chromium while a program runs under Wine
// (tests/LiveViewFixture.cpp, LIVE_FIXTURE: the command that starts it):
// the page shows the regions and the threads, its figures change as the
// program runs, a click on a slow frame lists what ran in it, and the page
// says so when the program ends. LIVE_SCREENSHOT, when set, is where the
// page's picture goes.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser } from './lib/browser.mjs';

const command = process.env.LIVE_FIXTURE;
if (!command) throw new Error('LIVE_FIXTURE must give the command that starts the program');

let browser;
let program;
let folder;
let url;
let exited;

function readUrl(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no URL within 60 s: ${text}`)), 60000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}/.exec(text);
      if (match) { clearTimeout(timer); resolve(match[0]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the program ended (${code}): ${text}`)); });
  });
}

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'live-view-'));
  program = spawn('sh', ['-c', command], { cwd: folder, stdio: ['ignore', 'pipe', 'inherit'] });
  exited = new Promise((resolve) => program.on('exit', resolve));
  url = await readUrl(program);
  browser = await launchBrowser();
});

after(async () => {
  writeFileSync(join(folder, 'stop'), '');
  await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 20000))]);
  program.kill();
  await browser?.close();
});

const facts = (page) => page.$$eval('#run-facts dd', (cells) =>
  Object.fromEntries(cells.map((cell) => [cell.dataset.fact, cell.textContent])));
const tableRows = (page) => page.$$eval('#record-rows tr.record', (rows) =>
  rows.map((row) => Object.fromEntries([...row.cells].map((cell) => [cell.dataset.column, cell.textContent]))));

// A request as any program of the machine may send it, Host and all.
function ask(path, headers = {}) {
  const { port } = new URL(url);
  return new Promise((resolve, reject) => {
    const sent = request({ host: '127.0.0.1', port, path, headers, timeout: 10000 }, (answer) => {
      let body = '';
      answer.on('data', (chunk) => { body += chunk; });
      answer.on('end', () => resolve({ status: answer.statusCode, headers: answer.headers, body }));
    });
    sent.on('error', reject);
    sent.on('timeout', () => sent.destroy(new Error('no answer within 10 s')));
    sent.end();
  });
}

// The local addresses the system lists as listening at port: the kernel's
// own table, read without sending anything (hex, as /proc/net/tcp has them).
function listeningAddresses(port, table = '/proc/net/tcp') {
  const hexPort = Number(port).toString(16).toUpperCase().padStart(4, '0');
  return readFileSync(table, 'utf8').split('\n').slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length > 3 && fields[3] === '0A' && fields[1].endsWith(':' + hexPort))
    .map((fields) => fields[1].split(':')[0]);
}

test('from outside the program, only the token and the view\'s own host are answered', async () => {
  const { port, search } = new URL(url);
  const host = `127.0.0.1:${port}`;
  assert.equal((await ask('/', { Host: host })).status, 403);
  assert.equal((await ask('/snapshot.json?token=' + 'f'.repeat(64), { Host: host })).status, 403);
  assert.equal((await ask('/snapshot.json' + search, { Host: `rebound.example:${port}` })).status, 403);
  const fromPage = await ask('/snapshot.json' + search, { Host: `localhost:${port}`, Origin: 'http://evil.example' });
  assert.equal(fromPage.status, 200);
  assert.equal(fromPage.headers['access-control-allow-origin'], undefined);
  assert.equal(fromPage.headers['cache-control'], 'no-store');
  assert.equal(JSON.parse(fromPage.body).state, 'running');
  const page = await ask('/' + search, { Host: host });
  assert.match(page.headers['content-security-policy'], /^default-src 'none';/);
  // Bound to the loopback alone: the system lists it listening at 127.0.0.1
  // and at no other address.
  assert.deepEqual(listeningAddresses(port), ['0100007F']);
  assert.deepEqual(listeningAddresses(port, '/proc/net/tcp6'), []);
});

test('the live page follows the program, lists a slow frame\'s regions, and tells its end', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  await page.waitForSelector('html[data-live-state="running"]', { timeout: 20000 });
  await page.waitForFunction(() => document.querySelectorAll('#record-rows tr.record').length >= 5, null,
                             { timeout: 20000 });
  const rows = await tableRows(page);
  const functions = new Set(rows.map((row) => row['function']));
  for (const name of ['UpdateScene', 'SlowStep', 'DrawScene', 'Load', 'Parse']) assert.ok(functions.has(name), name);
  const threads = await page.$$eval('#thread-list td.thread-name', (cells) => cells.map((cell) => cell.textContent));
  assert.deepEqual(threads.sort(), ['Loader', 'Main']);
  const load = rows.find((row) => row['function'] === 'Load');
  assert.match(load.thread, /^Loader \(\d+\)$/);
  assert.match(load.lastCall, /^[0-9.]+ (ms|µs|s)$/, 'a last call');

  // The figures change as the program runs.
  const first = await facts(page);
  const firstCalls = rows.find((row) => row['function'] === 'DrawScene').calls;
  await page.waitForFunction((update) => Number(document.documentElement.dataset.update) >= Number(update) + 5,
                             first.Update.replace(/\D/g, ''), { timeout: 20000 });
  const later = await facts(page);
  assert.notEqual(later['Running for'], first['Running for']);
  const laterCalls = (await tableRows(page)).find((row) => row['function'] === 'DrawScene').calls;
  assert.notEqual(laterCalls, firstCalls);

  // Paused, the figures stay, and the bars hold still to be clicked.
  await page.waitForSelector('.frame-set[data-set="Frame"] rect.frame-bar.over', { timeout: 20000 });
  await page.click('#pause');
  await page.waitForSelector('html[data-live-state="paused"]');
  const paused = await page.$eval('html', (html) => html.dataset.update);
  await page.waitForTimeout(700);
  assert.equal(await page.$eval('html', (html) => html.dataset.update), paused);

  // A slow frame: its bar is over the budget, and a click lists SlowStep first.
  // The tallest bar over it is one of SlowStep's 40 ms more, where the first
  // may be a frame that a loaded machine stretched past the budget.
  const slowest = await page.$$eval('.frame-set[data-set="Frame"] rect.frame-bar.over', (bars) =>
    bars.reduce((tallest, bar) => (Number(bar.getAttribute('height')) > Number(tallest.getAttribute('height')) ? bar : tallest))
      .dataset.frame);
  await page.click(`.frame-set[data-set="Frame"] rect.frame-bar.over[data-frame="${slowest}"]`);
  await page.waitForSelector('.frame-set[data-set="Frame"] .frame-breakdown tr.frame-region');
  const firstRegion = () => page.$eval('.frame-set[data-set="Frame"] .frame-breakdown tr.frame-region td',
                                       (cell) => cell.textContent);
  assert.equal(await firstRegion(), 'SlowStep');

  // Resumed, the updates come again and the list stays.
  await page.click('#pause');
  await page.waitForSelector('html[data-live-state="running"]');
  await page.waitForFunction((update) => Number(document.documentElement.dataset.update) > Number(update) + 1, paused,
                             { timeout: 20000 });
  assert.equal(await firstRegion(), 'SlowStep');
  if (process.env.LIVE_SCREENSHOT) await page.screenshot({ path: process.env.LIVE_SCREENSHOT, fullPage: true });

  writeFileSync(join(folder, 'stop'), '');
  await page.waitForSelector('html[data-live-state="ended"]', { timeout: 20000 });
  assert.equal(await page.$eval('#live-state', (label) => label.textContent),
               'The program has ended: these are its last figures');
  assert.deepEqual(errors, []);
  assert.equal(await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve('running'), 20000))]), 0);
  await context.close();
});
