// Prints what a page of many marked frames weighs and how quickly its
// frame-time chart answers:
//   node frame-figures.mjs PAGE...
// PAGE is a page the profiler wrote (CTest ReportPage.frame-chart-figures
// gives the 100,000-frame page of tests/FramesReportFixture.cpp). Figures
// only, no verdict: timing depends on the machine. The aims: first rows on
// screen within 2 s and an action on the chart within 0.5 s, as for the
// table (report-figures.mjs).
import { statSync } from 'node:fs';
import { launchBrowser, openReport } from './lib/browser.mjs';

const pages = process.argv.slice(2);
if (!pages.length) {
  console.error('usage: node frame-figures.mjs PAGE...');
  process.exit(2);
}

// Milliseconds from an action in the page to the frame after it.
async function timed(page, action) {
  return page.evaluate(async (action) => {
    const started = performance.now();
    const chart = document.querySelector('.frame-set .frame-scroller');
    if (action.click) document.querySelector(action.click).dispatchEvent(new MouseEvent('click', { bubbles: true }));
    if (action.scrollTo !== undefined) {
      chart.scrollLeft = action.scrollTo * chart.scrollWidth;
      chart.dispatchEvent(new Event('scroll'));
    }
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
    return performance.now() - started;
  }, action);
}

async function heapMegabytes(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.collectGarbage');
  await session.send('Performance.enable');
  const { metrics } = await session.send('Performance.getMetrics');
  return { heap: metrics.find((m) => m.name === 'JSHeapUsedSize').value / 1e6,
           nodes: metrics.find((m) => m.name === 'Nodes').value };
}

const ms = (x) => `${Math.round(x)} ms`;
const browser = await launchBrowser();
try {
  for (const path of pages) {
    const bytes = statSync(path).size;
    const { page, context, loadMs } = await openReport(browser, path);
    const frames = await page.evaluate(() => JSON.parse(document.getElementById('profile-data').textContent)
      .frames.sets.reduce((sum, set) => sum + set.ticks.length, 0));
    const memory = await heapMegabytes(page);
    const bars = await page.$$eval('.frame-set svg.frame-chart rect[data-frame]', (all) => all.length);
    const scrollMiddle = await timed(page, { scrollTo: 0.5 });
    const clickBar = await timed(page, { click: '.frame-set svg.frame-chart rect[data-frame]' });
    const zoomIn = await timed(page, { click: '.frame-set button.frame-zoom-in' });
    const zoomOut = await timed(page, { click: '.frame-set button.frame-zoom-out' });
    const scrollEnd = await timed(page, { scrollTo: 1 });
    const slowest = await timed(page, { click: '.frame-set button.frame-slowest' });
    const overview = await timed(page, { click: '.frame-set svg.frame-overview' });
    await context.close();
    console.log(`frame figures: ${path}`);
    console.log(`  ${frames} frames; size: ${(bytes / 1e6).toFixed(2)} MB (${bytes} bytes, ${(bytes / frames).toFixed(1)} ` +
                `a frame); JS heap after load ${memory.heap.toFixed(1)} MB, ${memory.nodes} DOM nodes, ${bars} bars drawn`);
    console.log(`  ready as seen from the test ${ms(loadMs)}; scroll to the middle ${ms(scrollMiddle)}, click a bar ` +
                `${ms(clickBar)}, zoom in ${ms(zoomIn)}, zoom out ${ms(zoomOut)}, scroll to the end ${ms(scrollEnd)}, ` +
                `the slowest frame ${ms(slowest)}, the overview ${ms(overview)}`);
  }
} finally {
  await browser.close();
}
