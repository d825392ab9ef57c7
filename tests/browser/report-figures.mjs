// Prints what report pages of large runs weigh and how quickly they answer:
//   node report-figures.mjs PARTS_FOLDER OUT_FOLDER [PAGE...]
// PAGE is SHAPE-FORM-COUNT (see lib/large-run.mjs), for example
// many-compact-100000; by default busy-keyed-1000 and many-compact at 1,000,
// 10,000 and 100,000 records. Figures only, no verdict: timing depends on the
// machine. The aims: first rows on screen within 2 s, a sort, a filter or a
// click within 0.5 s, and a page of at most 25 MB at 100,000 records (5 MB at
// 1,000).
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openReport } from './lib/browser.mjs';
import { readParts, writePage } from './lib/page-assembly.mjs';
import { largeRun } from './lib/large-run.mjs';

const [partsFolder, outFolder, ...wanted] = process.argv.slice(2);
if (!partsFolder || !outFolder) {
  console.error('usage: node report-figures.mjs PARTS_FOLDER OUT_FOLDER [SHAPE-FORM-COUNT...]');
  process.exit(2);
}
const pages = wanted.length ? wanted : ['busy-keyed-1000', 'many-compact-1000', 'many-compact-10000', 'many-compact-100000'];

// Milliseconds from an action in the page to the frame after it.
async function timed(page, action) {
  return page.evaluate(async (action) => {
    const started = performance.now();
    if (action.click) document.querySelector(action.click).dispatchEvent(new MouseEvent('click', { bubbles: true }));
    if (action.filter !== undefined) {
      const box = document.getElementById('filter');
      box.value = action.filter;
      box.dispatchEvent(new Event('input'));
    }
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return performance.now() - started;
  }, action);
}

// Marks the frame after the first rows: by then they are laid out and painted.
const markFrames = () => {
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'report-drawn') {
        requestAnimationFrame(() => setTimeout(() => performance.mark('report-drawn-shown'), 0));
      }
    }
  }).observe({ type: 'mark' });
};

async function heapMegabytes(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.collectGarbage');
  await session.send('Performance.enable');
  const { metrics } = await session.send('Performance.getMetrics');
  const used = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  const nodes = metrics.find((m) => m.name === 'Nodes').value;
  return { heap: used / 1e6, nodes };
}

const ms = (x) => (x === undefined ? '?' : `${Math.round(x)} ms`);
const parts = readParts(partsFolder);
const browser = await launchBrowser();
try {
  for (const name of pages) {
    const [shape, form, count] = name.split('-');
    const path = join(outFolder, `figures-${name}.html`);
    writePage(path, parts, largeRun(Number(count), { shape, form }));
    const bytes = statSync(path).size;
    const { page, context, loadMs } = await openReport(browser, path, { initScript: markFrames });
    await page.waitForFunction(() => performance.getEntriesByName('report-drawn-shown').length > 0);
    const shown = await page.evaluate(() => performance.getEntriesByName('report-drawn-shown')[0].startTime);
    const memory = await heapMegabytes(page);
    const sortLabel = await timed(page, { click: 'th[data-column="function"] button' });
    const sortLabelAgain = await timed(page, { click: 'th[data-column="function"] button' });
    const sortTotal = await timed(page, { click: 'th[data-column="total"] button' });
    const filter = await timed(page, { filter: 'function1' });
    const unfilter = await timed(page, { filter: '' });
    const details = await timed(page, { click: '#record-rows tr.record' });
    const hasTree = await page.$('#call-trees svg.flame g.node');
    const lastNode = '#call-trees svg.flame g.node:last-of-type rect';
    const find = hasTree ? await timed(page, { click: lastNode }) : undefined;
    const scroll = await page.evaluate(async () => {
      const view = document.getElementById('table-view');
      const started = performance.now();
      view.scrollTop = view.scrollHeight / 2;
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return performance.now() - started;
    });
    await context.close();
    console.log(`report figures: ${name} (${shape} shape, ${form} form, ${count} records)`);
    console.log(`  size: ${(bytes / 1e6).toFixed(2)} MB (${bytes} bytes); JS heap after load ${memory.heap.toFixed(1)} MB, ` +
                `${memory.nodes} DOM nodes`);
    console.log(`  first rows on screen by ${ms(shown)} after navigation start; ready as seen from the test ${ms(loadMs)}`);
    console.log(`  sort by function ${ms(sortLabel)} (reversed ${ms(sortLabelAgain)}), by total ${ms(sortTotal)}; ` +
                `filter ${ms(filter)}, clear it ${ms(unfilter)}; open a row's charts ${ms(details)}; ` +
                `scroll to the middle ${ms(scroll)}` + (hasTree ? `; find a call tree node's record ${ms(find)}` : ''));
  }
} finally {
  await browser.close();
}
