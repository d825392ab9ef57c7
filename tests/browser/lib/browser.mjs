// Opens report pages in Debian's Chromium, driven by playwright-core, and
// keeps what the page says on its console, its errors and every request it
// makes: a report page makes none beyond its own file.
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

export const chromiumPath = process.env.PROFILER_CHROMIUM || '/usr/bin/chromium';

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath, headless: true });
}

export function pageUrl(path) {
  return pathToFileURL(resolve(path)).href;
}

// A fresh page with the report loaded and drawn.
export async function openReport(browser, path, { width = 1400, height = 900, initScript } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, locale: 'de-DE' });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const seen = { console: [], errors: [], requests: [], failedRequests: [] };
  page.on('console', (message) => seen.console.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  page.on('request', (request) => seen.requests.push(request.url()));
  page.on('requestfailed', (request) => seen.failedRequests.push(request.url()));
  const started = Date.now();
  await page.goto(pageUrl(path), { waitUntil: 'load' });
  await page.waitForSelector('html[data-ready="true"]', { timeout: 10000 });
  const loadMs = Date.now() - started;
  return { page, context, seen, loadMs };
}
