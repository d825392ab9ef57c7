// Saves a picture of a report page with one region's charts open:
//   node screenshot.mjs PAGE.html OUT.png [FUNCTION]
// FUNCTION names the row to open (default: the first per-call row but the
// whole run's).
import { launchBrowser, openReport } from './lib/browser.mjs';

const [pagePath, outPath, functionName] = process.argv.slice(2);
if (!pagePath || !outPath) {
  console.error('usage: node screenshot.mjs PAGE.html OUT.png [FUNCTION]');
  process.exit(2);
}
const browser = await launchBrowser();
try {
  const { page, context } = await openReport(browser, pagePath, { width: 1280, height: 800 });
  const index = await page.evaluate((name) => {
    const data = JSON.parse(document.getElementById('profile-data').textContent);
    const perCall = data.records.map((r, i) => [r, i]).filter(([r]) => r.kind === 'per-call' && r.histogram);
    const chosen = name ? perCall.find(([r]) => r.function === name)
                        : perCall.find(([r]) => r.share < 0.5) || perCall[0];
    return chosen ? chosen[1] : -1;
  }, functionName || null);
  if (index >= 0) await page.click(`tr.record[data-index="${index}"]`);
  await page.screenshot({ path: outPath, fullPage: true });
  await context.close();
  console.log(`screenshot: ${outPath}`);
} finally {
  await browser.close();
}
