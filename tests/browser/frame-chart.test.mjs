// The report page's frame-time chart on pages the profiler wrote of runs of
// marked frames (tests/FramesReportFixture.cpp, at scripted readings):
// FRAMES_PAGE, 100 frames, whose slowest bar is pointed at and clicked; and
// FRAMES_LARGE_PAGE, 100,000 frames, which must stay usable and small.
//
// The run: every frame 16 ms of Update (3 ms), Draw (9 ms, Shadows 2 ms of
// it); every tenth frame adds Stream (6 ms), 19 ms; frame 77 adds Spike
// (30 ms) and four regions of 1 ms, 47 ms. The budget is 1000/60 ms. On
// the first page a set named Physics is marked every fourth frame (64 ms,
// 67 ms with a tenth frame in it, 98 ms with frame 77), Loading once.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { launchBrowser, openReport, pageUrl } from './lib/browser.mjs';

const smallPage = process.env.FRAMES_PAGE;
const largePage = process.env.FRAMES_LARGE_PAGE;
if (!smallPage || !largePage) throw new Error('FRAMES_PAGE and FRAMES_LARGE_PAGE must name the pages to test');
// The 100,000-frame page's size, in bytes, must stay under this (it is
// about 3.5 MB: 34 bytes a frame).
const LARGE_PAGE_MAX_BYTES = 4.5e6;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const chart = '.frame-set[data-set="Frame"]';
const bar = (frame) => `${chart} svg.frame-chart rect[data-frame="${frame}"]`;
const shownFrames = (page) => page.$$eval(`${chart} svg.frame-chart rect[data-frame]`,
                                           (bars) => bars.map((b) => Number(b.dataset.frame)));
const breakdownRows = (page) => page.$$eval(`${chart} .frame-breakdown tr.frame-region`,
                                             (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));

describe('a page of 100 frames', () => {
  let opened;
  before(async () => { opened = await openReport(browser, smallPage); });
  after(async () => { await opened?.context.close(); });

  test('the chart comes first, a bar a frame, the budget a line, the frames over it marked', async () => {
    const { page } = opened;
    const first = await page.$eval('main > section:not([hidden])', (section) => section.id);
    assert.equal(first, 'frames');
    assert.equal(await page.textContent(`${chart} h3`),
                 'Frame: 100 frames, median 16.0 ms, max 47.0 ms, 11 over the budget of 16.7 ms');
    assert.deepEqual(await shownFrames(page), Array.from({ length: 100 }, (_, i) => i + 1));
    const over = await page.$$eval(`${chart} rect.frame-bar.over`, (bars) => bars.map((b) => Number(b.dataset.frame)));
    assert.deepEqual(over.sort((a, b) => a - b), [10, 20, 30, 40, 50, 60, 70, 77, 80, 90, 100]);
    // Taller bars for longer frames, the budget line between 16 ms and 19 ms.
    const heights = await page.$$eval(`${chart} rect.frame-bar`, (bars) =>
      Object.fromEntries(bars.map((b) => [b.dataset.frame, Number(b.getAttribute('height'))])));
    assert.ok(heights[77] > heights[10] && heights[10] > heights[1], JSON.stringify([heights[77], heights[10], heights[1]]));
    const budgetY = Number(await page.getAttribute(`${chart} line.frame-budget`, 'y1'));
    const top = async (frame) => Number(await page.getAttribute(bar(frame), 'y'));
    assert.ok(await top(10) < budgetY && budgetY < await top(1), `budget line at ${budgetY}`);
    assert.equal(await page.textContent(`${chart} svg.frame-chart text`), 'budget 16.7 ms');
    // Every frame fits the view: no overview to scroll by.
    assert.equal(await page.$eval(`${chart} svg.frame-overview`, (o) => getComputedStyle(o).display), 'none');
  });

  test('each named set has a chart of its own, a set marked once says it has no frame', async () => {
    const { page } = opened;
    const sets = await page.$$eval('#frames .frame-set', (blocks) => blocks.map((b) => b.dataset.set));
    assert.deepEqual(sets, ['Frame', 'Physics', 'Loading']);
    const physics = '.frame-set[data-set="Physics"]';
    assert.equal(await page.textContent(`${physics} h3`),
                 'Physics: 25 frames, median 64.0 ms, max 98.0 ms, 25 over the budget of 16.7 ms');
    const frames = await page.$$eval(`${physics} rect[data-frame]`, (bars) => bars.map((b) => Number(b.dataset.frame)));
    assert.deepEqual(frames, Array.from({ length: 25 }, (_, i) => i + 1));
    const loading = '.frame-set[data-set="Loading"]';
    assert.equal(await page.textContent(`${loading} h3`),
                 'Loading: no frame: marked once, and a frame lasts from one mark to the next');
    assert.equal(await page.$(`${loading} svg.frame-chart`), null);
  });

  test('pointing at the slowest bar shows its time, a click lists its regions and marks them in the call tree', async () => {
    const { page, seen } = opened;
    const slowest = await page.$$eval(`${chart} rect.frame-bar`, (bars) => {
      const h = bars.map((b) => Number(b.getAttribute('height')));
      return bars[h.indexOf(Math.max(...h))].dataset.frame;
    });
    assert.equal(slowest, '77');
    await page.hover(bar(slowest));
    assert.equal(await page.textContent(`${chart} .frame-readout`),
                 'Frame 77: 47.0 ms, over the budget, at 1.24 s into the run');
    await page.click(bar(slowest));
    assert.equal(await page.getAttribute(`${chart} .frame-breakdown`, 'data-frame'), '77');
    assert.ok(await page.$eval(bar(77), (b) => b.classList.contains('picked')));
    assert.deepEqual(await breakdownRows(page), [
      ['Spike', 'Physics.cpp', '30.0 ms', '0 ns'],
      ['Draw', 'Scene.cpp', '7.00 ms', '7.00 ms'],
      ['Update', 'Scene.cpp', '3.00 ms', '3.00 ms'],
      ['Shadows', 'Lights.cpp', '2.00 ms', '2.00 ms'],
      ['Input', 'Input.cpp', '1.00 ms', '0 ns'],
    ]);
    assert.equal(await page.textContent(`${chart} .frame-more`),
                 '3 more regions ran in this frame, with less self time; the page keeps the 5 with the most.');
    // The same records marked in the call tree, and nothing else.
    const listed = await page.$$eval(`${chart} tr.frame-region`, (rows) => rows.map((r) => r.dataset.record).sort());
    const marked = await page.$$eval('svg.flame g.node.marked', (nodes) =>
      nodes.map((n) => [n.dataset.record, n.querySelector('title').textContent]));
    assert.deepEqual([...new Set(marked.map(([record]) => record))].sort(), listed);
    assert.ok(marked.some(([, title]) => title.startsWith('Spike \u2014 Physics.cpp')), JSON.stringify(marked));
    // A region of the list finds its record in the table.
    await page.click(`${chart} tr.frame-region >> nth=0`);
    const found = await page.$eval('#record-rows tr.record.found', (row) => row.textContent);
    assert.match(found, /Spike/);
    // Another frame unmarks what the first marked.
    await page.click(bar(3));
    assert.deepEqual((await breakdownRows(page)).map((row) => row[0]), ['Draw', 'Update', 'Shadows']);
    const markedNow = await page.$$eval('svg.flame g.node.marked', (nodes) => nodes.map((n) => n.textContent));
    assert.ok(!markedNow.some((text) => text.startsWith('Spike')), JSON.stringify(markedNow));
    assert.deepEqual(seen.errors, []);
    assert.deepEqual(seen.requests.filter((url) => !url.startsWith('data:')), [pageUrl(smallPage)]);
  });
});

describe('a page of 100,000 frames', () => {
  let opened;
  before(async () => { opened = await openReport(browser, largePage); });
  after(async () => { await opened?.context.close(); });

  test('stays small', () => {
    const bytes = statSync(largePage).size;
    console.log(`frame-chart: the 100,000-frame page is ${bytes} bytes (${(bytes / 1e5).toFixed(1)} a frame), ` +
                `drawn in ${opened.loadMs} ms`);
    assert.ok(bytes < LARGE_PAGE_MAX_BYTES, `${bytes} bytes`);
  });

  test('draws the bars in view only, and finds any frame by scrolling and zooming', async () => {
    const { page, seen } = opened;
    const scroller = `${chart} .frame-scroller`;
    let frames = await shownFrames(page);
    assert.equal(frames[0], 1);
    assert.ok(frames.length > 100 && frames.length < 5000, `${frames.length} bars drawn`);
    // Scrolled to the end, the last frame is there.
    await page.$eval(scroller, (box) => { box.scrollLeft = box.scrollWidth; });
    await page.waitForSelector(bar(100000));
    // Zoomed in, the bars are wider and fewer, the same frames in the middle.
    await page.$eval(scroller, (box) => { box.scrollLeft = box.scrollWidth / 2 - box.clientWidth / 2; });
    await page.waitForSelector(bar(50000));
    const before = await shownFrames(page);
    const widthOf = (frame) => page.getAttribute(bar(frame), 'width').then(Number);
    const wideBefore = await widthOf(50000);
    await page.click(`${chart} button.frame-zoom-in`);
    await page.click(`${chart} button.frame-zoom-in`);
    frames = await shownFrames(page);
    assert.ok(frames.includes(50000), `${frames[0]}..${frames.at(-1)}`);
    assert.ok(frames.length < before.length / 2, `${before.length} bars, then ${frames.length}`);
    assert.ok(await widthOf(50000) > wideBefore);
    await page.click(bar(50000));
    assert.deepEqual((await breakdownRows(page)).map((row) => row[0]), ['Draw', 'Stream', 'Update', 'Shadows']);
    // The overview's left end brings the first frames back.
    const box = await page.$eval(`${chart} svg.frame-overview`, (o) => {
      const r = o.getBoundingClientRect();
      return { x: r.left, y: r.top, height: r.height };
    });
    await page.mouse.click(box.x + 1, box.y + box.height / 2);
    await page.waitForSelector(bar(1));
    // The slowest frame is one click away, however far it is.
    await page.$eval(scroller, (box) => { box.scrollLeft = box.scrollWidth; });
    await page.click(`${chart} button.frame-slowest`);
    await page.waitForSelector(`${bar(77)}.picked`);
    assert.equal((await breakdownRows(page))[0][0], 'Spike');
    // Zoomed out as far as it goes, a bar is a pixel wide: no more frames than pixels in view.
    await page.focus(scroller);
    for (let i = 0; i < 4; ++i) await page.keyboard.press('-');
    assert.ok(await page.$eval(`${chart} button.frame-zoom-out`, (button) => button.disabled));
    assert.equal(await widthOf(77), 1);
    const viewWidth = await page.$eval(scroller, (box) => box.clientWidth);
    assert.ok((await shownFrames(page)).length <= viewWidth + 1);
    assert.deepEqual(seen.errors, []);
  });
});
