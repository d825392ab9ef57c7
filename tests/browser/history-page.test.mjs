// The history page that code-profiler history wrote (HISTORY_PAGE) of the
// history tests/capture/HistoryFixture.cpp makes: twelve commits c1 to c12,
// Region0 15 % slower from c7, Region1 20 % slower at c12, Region2 15 %
// faster from c4, Region3 new at c5, Region4 to Region6 unchanged.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReport, pageUrl } from './lib/browser.mjs';

const historyPage = process.env.HISTORY_PAGE;
if (!historyPage) throw new Error('HISTORY_PAGE must name the page to test');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const record = (name) => `section.history-record:has(h3:text-matches("^${name}\\\\b"))`;
const shownRecords = (page) => page.$$eval('section.history-record:not([hidden]) h3',
                                            (heads) => heads.map((h) => h.firstChild.textContent.split(' ')[0]));

// Scrolls each record into view, so that its chart is drawn.
async function drawEvery(page) {
  const count = await page.$$eval('section.history-record', (items) => items.length);
  for (let i = 0; i < count; ++i) {
    const item = `section.history-record >> nth=${i}`;
    await page.locator(item).scrollIntoViewIfNeeded();
    await page.locator(`${item} >> svg.history-chart`).waitFor();
  }
  return count;
}

describe('the history page', () => {
  let opened;
  before(async () => { opened = await openReport(browser, historyPage); });
  after(async () => { await opened?.context.close(); });

  test('tells the history and its gate, the changed records first', async () => {
    const { page } = opened;
    assert.equal(await page.textContent('#run-facts dd[data-fact="Commits"]'), '12: c1 to c12');
    assert.equal(await page.textContent('#run-facts dd[data-fact="Gate"]'), 'a slower change point from c7');
    // The slower first, the larger change first, then the faster, then the
    // rest (their order is their noise's: an unsure one before the same).
    const shown = await shownRecords(page);
    assert.deepEqual(shown.slice(0, 3), ['Region1', 'Region0', 'Region2']);
    assert.deepEqual(shown.slice(3).sort(), ['Region3', 'Region4', 'Region5', 'Region6']);
    const verdicts = await page.$$eval('section.history-record', (items) => items.map((i) => i.dataset.verdict));
    assert.deepEqual(verdicts.slice(0, 3), ['slower', 'slower', 'faster']);
    assert.ok(verdicts.slice(3).every((v) => v === 'same' || v === 'unsure'), JSON.stringify(verdicts));
    assert.equal(await page.textContent('#record-count'), '7 of 7 records');
  });

  test('draws a chart for each record: a figure and interval a commit, the levels as steps', async () => {
    const { page, seen } = opened;
    assert.equal(await drawEvery(page), 7);
    const charts = await page.$$eval('section.history-record', (items) =>
      items.map((i) => i.querySelectorAll('svg.history-chart').length));
    assert.deepEqual(charts, [1, 1, 1, 1, 1, 1, 1]);
    const figures = await page.$$eval(`${record('Region0')} circle.commit-figure`,
                                      (dots) => dots.map((d) => d.dataset.commit));
    assert.deepEqual(figures, Array.from({ length: 12 }, (_, i) => `c${i + 1}`));
    assert.equal(await page.$$eval(`${record('Region0')} line.interval`, (lines) => lines.length), 12);
    // Region3 came at c5: figures from c5 on only.
    const newer = await page.$$eval(`${record('Region3')} circle.commit-figure`,
                                    (dots) => dots.map((d) => d.dataset.commit));
    assert.deepEqual(newer, Array.from({ length: 8 }, (_, i) => `c${i + 5}`));
    // The steps: two levels, the later one higher (smaller y) for the slower region.
    const steps = await page.getAttribute(`${record('Region0')} path.level-steps`, 'd');
    const ys = [...steps.matchAll(/[ML][\d.]+ ([\d.]+)/g)].map((m) => Number(m[1]));
    assert.equal(new Set(ys).size, 2, steps);
    assert.ok(ys[ys.length - 1] < ys[0], steps);
    assert.deepEqual(seen.errors, []);
    assert.deepEqual(seen.requests.filter((url) => !url.startsWith('data:')), [pageUrl(historyPage)]);
  });

  test('marks each change point at its commit', async () => {
    const { page } = opened;
    await drawEvery(page);
    const marks = await page.$$eval('line.change-mark:not(.unsure)', (lines) =>
      lines.map((l) => [l.closest('section').querySelector('h3').firstChild.textContent.split(' ')[0],
                        l.dataset.commit, l.getAttribute('class')]));
    assert.deepEqual(marks, [['Region1', 'c12', 'change-mark slower'], ['Region0', 'c7', 'change-mark slower'],
                             ['Region2', 'c4', 'change-mark faster']]);
    const label = await page.$eval(`${record('Region0')} text.change-label`, (t) => t.textContent);
    assert.match(label, /^c7 \+1\d\.\d %$/);
    // The mark sits between c6's figure and c7's.
    const x = async (commit) => Number(await page.getAttribute(`${record('Region0')} circle[data-commit="${commit}"]`, 'cx'));
    const at = Number(await page.getAttribute(`${record('Region0')} line.change-mark`, 'x1'));
    assert.ok(await x('c6') < at && at < await x('c7'), `mark at ${at}`);
    assert.match(await page.textContent(`${record('Region0')} .record-facts`), /slower at c7: 1\.0\d ms to 1\.1\d ms/);
  });

  test('the filter keeps the records whose labels hold its text, or those changed', async () => {
    const { page } = opened;
    await page.fill('#filter', 'region2');
    assert.deepEqual(await shownRecords(page), ['Region2']);
    assert.equal(await page.textContent('#record-count'), '1 of 7 records');
    await page.fill('#filter', 'history.cpp(6)');
    assert.deepEqual(await shownRecords(page), ['Region6']);
    await page.fill('#filter', '');
    await page.check('#changed-only');
    assert.deepEqual(await shownRecords(page), ['Region1', 'Region0', 'Region2']);
    await page.fill('#filter', 'Region0');
    assert.deepEqual(await shownRecords(page), ['Region0']);
    await page.uncheck('#changed-only');
    await page.fill('#filter', '');
    assert.equal(await page.textContent('#record-count'), '7 of 7 records');
  });
});
