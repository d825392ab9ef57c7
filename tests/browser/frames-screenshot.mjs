// Saves a picture of a report page of a run with frames, its slowest frame
// clicked so that the page lists the regions that ran in it:
//   node frames-screenshot.mjs PAGE.html OUT.png
// The slowest frame is the tallest bar of the frame-time chart (each bar
// carries its frame's number in data-frame); a page without the chart is
// taken as it opens.
import { launchBrowser, openReport } from './lib/browser.mjs';

const [pagePath, outPath] = process.argv.slice(2);
if (!pagePath || !outPath) {
  console.error('usage: node frames-screenshot.mjs PAGE.html OUT.png');
  process.exit(2);
}
const browser = await launchBrowser();
try {
  const { page, context } = await openReport(browser, pagePath, { width: 1280, height: 800 });
  const slowest = await page.evaluate(() => {
    let best = null;
    for (const bar of document.querySelectorAll('svg.frame-chart rect[data-frame]')) {
      const height = bar.getBoundingClientRect().height;
      if (best === null || height > best.height) best = { frame: bar.getAttribute('data-frame'), height };
    }
    return best && best.frame;
  });
  if (slowest !== null) {
    await page.click(`svg.frame-chart rect[data-frame="${slowest}"]`);
    console.log(`screenshot: frame ${slowest} clicked`);
  } else {
    console.log('screenshot: the page has no frame-time chart');
  }
  await page.screenshot({ path: outPath, fullPage: true });
  await context.close();
  console.log(`screenshot: ${outPath}`);
} finally {
  await browser.close();
}
