// Figures only: how long a history page (the path given) takes to open and
// to draw every chart, scrolled through from top to bottom, and its size.
// Judges nothing: docs/benchmark.md has the figures.
//   node history-figures.mjs PAGE.html
import { statSync } from 'node:fs';
import { launchBrowser, openReport } from './lib/browser.mjs';

const path = process.argv[2];
if (!path) throw new Error('usage: node history-figures.mjs PAGE.html');
const browser = await launchBrowser();
try {
  const { page, loadMs, seen } = await openReport(browser, path);
  const records = await page.$$eval('section.history-record', (items) => items.length);
  const started = Date.now();
  await page.evaluate(async () => {
    const box = document.scrollingElement;
    while (box.scrollTop + innerHeight < box.scrollHeight) {
      box.scrollTop += innerHeight;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }
  });
  await page.waitForFunction((count) => document.querySelectorAll('svg.history-chart').length === count, records,
                             { timeout: 120000 });
  const drawnMs = Date.now() - started;
  const heap = await page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : 0));
  console.log(`history page: ${statSync(path).size} bytes, ${records} records, open in ${loadMs} ms, ` +
              `every chart drawn by scrolling in ${drawnMs} ms, heap ${(heap / 1e6).toFixed(0)} MB, ` +
              `${seen.errors.length} errors`);
} finally {
  await browser.close();
}
