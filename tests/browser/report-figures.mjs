// Prints what a report page weighs and how long it takes to draw:
//   node report-figures.mjs PAGE.html
// Figures only, no verdict: timing depends on the machine. The page's aim is
// under 5 MB and drawn in under a second for 1,000 regions.
import { statSync } from 'node:fs';
import { launchBrowser, openReport } from './lib/browser.mjs';

const pagePath = process.argv[2];
if (!pagePath) {
  console.error('usage: node report-figures.mjs PAGE.html');
  process.exit(2);
}

// Milliseconds from an action in the page to the frame after it.
async function timed(page, action) {
  return page.evaluate(async (action) => {
    const started = performance.now();
    if (action.click) document.querySelector(action.click).click();
    if (action.filter !== undefined) {
      const box = document.getElementById('filter');
      box.value = action.filter;
      box.dispatchEvent(new Event('input'));
    }
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return performance.now() - started;
  }, action);
}

const bytes = statSync(pagePath).size;
const browser = await launchBrowser();
try {
  // Marks the frame after the first rows and after the last: by then they are
// laid out and painted.
const markFrames = () => {
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'report-drawn' || entry.name === 'report-complete') {
        requestAnimationFrame(() => setTimeout(() => performance.mark(entry.name + '-shown'), 0));
      }
    }
  }).observe({ type: 'mark' });
};
  const { page, context, loadMs } = await openReport(browser, pagePath, { initScript: markFrames });
  await page.waitForFunction(() => performance.getEntriesByName('report-complete-shown').length > 0);
  const timing = await page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
    return {
      records: JSON.parse(document.getElementById('profile-data').textContent).records.length,
      drawn: at('report-drawn'), drawnShown: at('report-drawn-shown'),
      complete: at('report-complete'), completeShown: at('report-complete-shown'),
    };
  });
  const sort = await timed(page, { click: 'th[data-column="function"] button' });
  const filter = await timed(page, { filter: '1' });
  const unfilter = await timed(page, { filter: '' });
  const details = await timed(page, { click: '#record-rows tr.record' });
  await context.close();

  const ms = (x) => (x === undefined ? '?' : `${Math.round(x)} ms`);
  const megabytes = bytes / 1e6;
  console.log(`report figures: ${pagePath}`);
  console.log(`  regions: ${timing.records}`);
  console.log(`  size: ${megabytes.toFixed(2)} MB (${bytes} bytes)`);
  console.log(`  first rows: built ${ms(timing.drawn)} after navigation start, on screen by ${ms(timing.drawnShown)}`);
  console.log(`  every row: built ${ms(timing.complete)}, on screen by ${ms(timing.completeShown)}; ` +
              `opened and drawn as seen from the test: ${ms(loadMs)}`);
  console.log(`  sort by function: ${ms(sort)}; filter: ${ms(filter)}; clear filter: ${ms(unfilter)}; ` +
              `open one region's charts: ${ms(details)}`);
  const within = megabytes < 5 && timing.drawnShown < 1000;
  console.log(`  ${within ? 'within' : 'OVER'} the aim of 5 MB, and 1 s to the first rows on screen`);
} finally {
  await browser.close();
}
