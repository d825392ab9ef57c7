// The report page in a real browser. Which page: REPORT_PAGE (a path); what it
// must hold beyond its own embedded data: REPORT_EXPECT (an expectation file,
// optional). The expected table comes from the page's own data, so the same
// test serves a fixture page and a page the profiler wrote.
//
//   REPORT_PAGE=page.html REPORT_EXPECT=fixtures/demo-run.expect.json node --test report-page.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { launchBrowser, openReport, pageUrl } from './lib/browser.mjs';
import { reportScripts } from './lib/report-scripts.mjs';

const pagePath = process.env.REPORT_PAGE;
if (!pagePath) throw new Error('REPORT_PAGE must name the report page to test');
const expectation = process.env.REPORT_EXPECT ? JSON.parse(readFileSync(process.env.REPORT_EXPECT, 'utf8')) : {};

// The data exactly as the page embeds it.
function embeddedData(html) {
  const match = /<script type="application\/json" id="profile-data">([\s\S]*?)<\/script>/.exec(html);
  assert.ok(match, 'the page embeds its data in script#profile-data');
  return JSON.parse(match[1]);
}
// The compact form's records and trees as the keyed form has them: fields by
// name, ticks as seconds, a histogram's counts and a strip's every slice;
// read here on their own, not by the page's report-data.js.
function keyedData(data) {
  if (!data.compact) return data;
  const { recordFields, strip } = data.compact;
  const seconds = (ticks) => (ticks === null ? null : ticks / data.frequency);
  const records = data.records.map((values) => {
    const record = {};
    recordFields.forEach((field, i) => {
      if (field.endsWith('Ticks')) record[field.replace(/Ticks$/, 'Seconds')] = seconds(values[i]);
      else record[field] = values[i];
    });
    if (record.histogram) record.histogram = { counts: record.histogram.slice(1) };
    if (record.strip) {
      const counts = new Array(strip.binCount).fill(0);
      for (let i = 0; i < record.strip.length; i += 3) counts[record.strip[i]] = record.strip[i + 1];
      record.strip = { counts };
    }
    return record;
  });
  const trees = (data.trees || []).map((tree) => {
    if (!tree.packed) return tree;
    const nodes = [];
    for (let i = 0; i < tree.packed.length; i += 6) {
      const [record, parent, calls, total, self, depth] = tree.packed.slice(i, i + 6);
      nodes.push({ record, parent, calls, totalSeconds: seconds(total), selfSeconds: seconds(self), depth });
    }
    return { thread: tree.thread, cutAtDepth: tree.cutAtDepth, nodes };
  });
  return { ...data, records, trees };
}
const data = keyedData(embeddedData(readFileSync(pagePath, 'utf8')));
// A page in the compact form may be held to the records of its twin in the
// keyed form (REPORT_TWIN), the same run written the other way.
const twin = process.env.REPORT_TWIN ? embeddedData(readFileSync(process.env.REPORT_TWIN, 'utf8')) : null;
const records = (twin || data).records;
const grouped = (n) => new Intl.NumberFormat('en-US').format(n);
// Durations as the summary writes them (held to the summary's own table of
// cases by duration-text.test.mjs).
const { durationText } = reportScripts('report-text.js');
const trees = ((twin || data).trees || []).filter((tree) => tree.nodes.length);
// All when few, else an even spread.
const spread = (items, limit) => (items.length <= limit ? items
  : Array.from({ length: limit }, (_, i) => items[Math.floor(i * items.length / limit)]));

// Column key, the record field it shows, whether it compares as a number, and
// its order on the first click: amounts most first, names and threads in
// ascending order.
const COLUMNS = [
  ['thread', 'thread', true, 'ascending'], ['function', 'function', false, 'ascending'],
  ['location', 'location', false, 'ascending'], ['kind', 'kind', false, 'ascending'],
  ['calls', 'calls', true, 'descending'], ['samples', 'samples', true, 'descending'],
  ['total', 'totalSeconds', true, 'descending'], ['share', 'share', true, 'descending'],
  ['self', 'selfSeconds', true, 'descending'], ['selfShare', 'selfShare', true, 'descending'],
  ['mean', 'meanSeconds', true, 'descending'], ['min', 'minSeconds', true, 'descending'],
  ['median', 'medianSeconds', true, 'descending'], ['p95', 'p95Seconds', true, 'descending'],
  ['max', 'maxSeconds', true, 'descending'],
];
// The headings the table must show: the data's own column list, else the
// summary's (with its self columns where the records carry self time).
const SUMMARY_HEADINGS = [['thread', 'Thread'], ['function', 'Function'], ['location', 'Location'], ['kind', 'Kind'],
  ['calls', 'Calls'], ['samples', 'Samples'], ['totalSeconds', 'Total'], ['share', 'Share'], ['selfSeconds', 'Self'],
  ['selfShare', 'Self share'], ['meanSeconds', 'Mean'], ['minSeconds', 'Min'], ['medianSeconds', 'Median'],
  ['p95Seconds', '95th'], ['maxSeconds', 'Max']];
const hasSelf = records.some((record) => record.selfSeconds !== undefined);
const expectedHeadings = data.columns
  ? data.columns.map((column) => [column.key, column.heading])
  : SUMMARY_HEADINGS.filter(([field]) => hasSelf || !field.startsWith('self'));
const shownColumns = expectedHeadings.map(([field]) => COLUMNS.find((column) => column[1] === field));
const reverse = (direction) => (direction === 'ascending' ? 'descending' : 'ascending');

function byTotal() {
  return records.map((record, index) => ({ record, index }))
    .sort((a, b) => b.record.totalSeconds - a.record.totalSeconds || a.index - b.index)
    .map((entry) => entry.index);
}

// Every row of the table in order, with its cells' texts and how full its
// share bar is. Only the rows near the view are in the document, so the
// table's view is scrolled from top to bottom to read them all.
async function shownRows(page) {
  return page.evaluate(async () => {
    const view = document.getElementById('table-view');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const seen = new Set();
    const rows = [];
    view.scrollTop = 0;
    await frame();
    for (;;) {
      for (const row of document.querySelectorAll('#record-rows tr.record')) {
        const index = Number(row.dataset.index);
        if (row.hidden || seen.has(index)) continue;
        seen.add(index);
        const bar = row.querySelector('.share-bar')?.getBoundingClientRect();
        const fill = row.querySelector('.share-fill')?.getBoundingClientRect();
        rows.push({
          index,
          cells: Object.fromEntries(Array.from(row.cells).map((cell) => [cell.dataset.column, cell.textContent])),
          // Cells other than labels whose text does not fit their width.
          cut: Array.from(row.cells).filter((cell) => !cell.classList.contains('label') &&
            Array.from(cell.childNodes).some((node) => {
              const range = document.createRange();
              range.selectNodeContents(node);
              return range.getBoundingClientRect().right > cell.getBoundingClientRect().right - 1;
            })).map((cell) => cell.dataset.column),
          shareFill: bar ? fill.width / (bar.width - 2) : null,
        });
      }
      if (view.scrollTop + view.clientHeight >= view.scrollHeight - 1) break;
      view.scrollTop += view.clientHeight;
      await frame();
    }
    view.scrollTop = 0;
    await frame();
    return rows;
  });
}

// Scrolls the table until a record's row is drawn, and brings it into view.
async function revealRow(page, index) {
  const found = await page.evaluate(async (index) => {
    const view = document.getElementById('table-view');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const row = () => document.querySelector(`#record-rows tr.record[data-index="${index}"]`);
    if (!row()) {
      view.scrollTop = 0;
      await frame();
    }
    while (!row() && view.scrollTop + view.clientHeight < view.scrollHeight - 1) {
      view.scrollTop += view.clientHeight;
      await frame();
    }
    if (!row()) return false;
    row().scrollIntoView({ block: 'center' });
    await frame();
    return Boolean(row());
  }, index);
  assert.ok(found, `the row of record ${index} is in the table`);
}

// Every neighbouring pair in order, with missing values last and ties in the
// data's order; texts compared by the browser's own collator.
async function assertSorted(page, rows, field, numeric, direction) {
  const values = rows.map((row) => records[row.index][field]);
  const problems = await page.evaluate(({ values, indices, numeric, direction }) => {
    const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });
    const missing = (v) => v === null || v === undefined;
    const found = [];
    for (let i = 1; i < values.length; ++i) {
      const [a, b] = [values[i - 1], values[i]];
      if (missing(a) || missing(b)) {
        if (missing(a) && !missing(b)) found.push(`row ${i}: a missing value before ${b}`);
        continue;
      }
      let order = numeric ? Math.sign(a - b) : Math.sign(collator.compare(String(a), String(b)));
      if (direction === 'descending') order = -order;
      if (order > 0 || (order === 0 && indices[i - 1] > indices[i])) found.push(`row ${i}: ${a} before ${b}`);
    }
    return found;
  }, { values, indices: rows.map((row) => row.index), numeric, direction });
  assert.deepEqual(problems, [], `sorted ${direction} by ${field}`);
}

function recordOf(functionName) {
  const index = records.findIndex((record) => record.function === functionName);
  assert.notEqual(index, -1, `a record of ${functionName}`);
  return index;
}

// Opens a row's details and gives what they show.
async function openDetails(page, index) {
  await revealRow(page, index);
  await page.click(`#record-rows tr.record[data-index="${index}"]`);
  return page.evaluate((index) => {
    const row = document.querySelector(`#record-rows tr.record[data-index="${index}"]`);
    const details = row.nextElementSibling;
    if (!details || !details.classList.contains('details') || details.hidden) return null;
    const barsOf = (selector) => {
      const svg = details.querySelector(selector);
      return svg ? Array.from(svg.querySelectorAll('rect.bar')).map((bar) => Number(bar.getAttribute('data-count'))) : null;
    };
    const figures = {};
    details.querySelectorAll('.window-figures tr').forEach((tr) => {
      figures[tr.cells[0].textContent] = tr.cells[1].textContent;
    });
    return {
      histogram: barsOf('svg.histogram'),
      strip: barsOf('svg.strip'),
      figures,
      text: details.textContent,
    };
  }, index);
}

// A strip's counts of every bin, whether the data lists them all or only
// those with calls.
function stripCounts(strip) {
  if (strip.counts) return strip.counts;
  const counts = new Array(strip.binCount).fill(0);
  for (const [bin, calls] of strip.bins) counts[bin] = calls;
  return counts;
}

// All records when few, else an even spread of them.
function sampleOfRecords(limit = 24) {
  const all = records.map((_, index) => index);
  if (all.length <= limit) return all;
  return Array.from({ length: limit }, (_, i) => all[Math.floor(i * all.length / limit)]);
}

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function withReport(body, options) {
  const report = await openReport(browser, pagePath, options);
  try {
    await body(report.page, report);
  } finally {
    await report.context.close();
  }
}

describe(`report page ${pagePath}`, () => {
  test('loads with no error, no warning and no request beyond its own file', () => withReport(async (page, { seen }) => {
    await page.click('th[data-column="calls"] button');
    await page.fill('#filter', 'x');
    await page.fill('#filter', '');
    const perCall = records.findIndex((record) => record.kind === 'per-call');
    if (perCall !== -1) await openDetails(page, perCall);
    for (const tree of trees) {
      const block = `#call-trees details[data-thread="${tree.thread}"]`;
      if (await page.getAttribute(block, 'open') === null) await page.click(`${block} > summary`);
      await page.waitForSelector(`${block} svg.flame`);
      await page.click(`${block} g.node rect`);
    }
    assert.deepEqual(seen.errors, []);
    assert.deepEqual(seen.console.filter((m) => m.type === 'error' || m.type === 'warning'), []);
    assert.deepEqual(seen.failedRequests, []);
    assert.deepEqual(seen.requests.filter((url) => !url.startsWith('data:')), [pageUrl(pagePath)]);
  }));

  test('weighs no more than its aim', () => {
    if (expectation.maxBytes === undefined) return;
    const bytes = statSync(pagePath).size;
    assert.ok(bytes < expectation.maxBytes, `${bytes} bytes, the aim is under ${expectation.maxBytes}`);
  });

  test('holds the expected records', () => {
    if (expectation.recordCount !== undefined) assert.equal(records.length, expectation.recordCount);
    if (!expectation.records) return;
    const key = (r) => JSON.stringify([r.thread, r.function, r.location, r.kind]);
    assert.deepEqual(records.map(key).sort(), expectation.records.map(key).sort());
    for (const expected of expectation.records.filter((r) => r.calls !== undefined)) {
      const record = records.find((r) => key(r) === key(expected));
      assert.equal(record.calls, expected.calls, `calls of ${expected.function} at ${expected.location}`);
    }
  });

  test("shows the run's facts", () => withReport(async (page) => {
    const facts = await page.evaluate(() => Object.fromEntries(
      Array.from(document.querySelectorAll('#run-facts dd')).map((dd) => [dd.dataset.fact, dd.textContent])));
    assert.equal(facts.Build, data.build);
    assert.ok(facts.Clock.startsWith(data.clock), facts.Clock);
    assert.equal(facts['Run ended'], data.date);
    assert.equal(facts.Threads, grouped(data.threads.length));
    assert.equal(facts.Records, grouped(records.length));
    for (const [name, text] of Object.entries(expectation.facts || {})) assert.equal(facts[name], text, name);
  }));

  test('lists every record, by total time, most first', () => withReport(async (page) => {
    const rows = await shownRows(page);
    assert.deepEqual(rows.map((row) => row.index), byTotal());
    for (const row of rows) {
      const record = records[row.index];
      assert.equal(row.cells.function, record.function);
      assert.equal(row.cells.location, record.location);
      assert.equal(row.cells.kind, record.kind);
      assert.equal(row.cells.calls, grouped(record.calls));
    }
    assert.equal(await page.getAttribute('th[data-column="total"]', 'aria-sort'), 'descending');
  }));

  test("heads the table with the summary's column names", () => withReport(async (page) => {
    const heads = await page.evaluate(() => Array.from(document.querySelectorAll('#column-heads th'))
      .map((th) => [th.dataset.column, th.textContent]));
    assert.deepEqual(heads, expectedHeadings.map(([, heading], i) => [shownColumns[i][0], heading]));
  }));

  test('sorts by any column, and a second click reverses', () => withReport(async (page) => {
    for (const [key, field, numeric, first] of shownColumns) {
      for (const direction of [first, reverse(first)]) {
        await page.click(`th[data-column="${key}"] button`);
        assert.equal(await page.getAttribute(`th[data-column="${key}"]`, 'aria-sort'), direction, key);
        const rows = await shownRows(page);
        assert.equal(rows.length, records.length, `every record sorted by ${key}`);
        await assertSorted(page, rows, field, numeric, direction);
      }
    }
  }));

  test('sorts and filters as soon as its script has run, before the page has loaded', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(pageUrl(pagePath), { waitUntil: 'domcontentloaded' });
      const seen = await page.evaluate(() => {
        const rows = () => Array.from(document.querySelectorAll('#record-rows tr.record'))
          .filter((row) => !row.hidden).map((row) => Number(row.dataset.index));
        const before = rows();
        document.querySelector('th[data-column="calls"] button').click();
        const sorted = rows();
        const box = document.getElementById('filter');
        box.value = '\u2042';
        box.dispatchEvent(new Event('input'));
        return { before, sorted, shown: rows().length, count: document.getElementById('record-count').textContent };
      });
      const byCalls = records.map((record, index) => ({ record, index }))
        .sort((a, b) => b.record.calls - a.record.calls || a.index - b.index).map((entry) => entry.index);
      assert.ok(seen.before.length > 0 && seen.before.length <= records.length);
      assert.deepEqual(seen.before, byTotal().slice(0, seen.before.length), 'the first rows, by total');
      assert.deepEqual(seen.sorted, byCalls.slice(0, seen.sorted.length), 'the first rows, by calls');
      assert.equal(seen.shown, 0);
      assert.equal(seen.count, `Showing 0 of ${grouped(records.length)} records`);
    } finally {
      await context.close();
    }
  });

  test('keeps only the rows near the view in the document, whatever the size of the run', () => withReport(async (page) => {
    const drawn = await page.locator('#record-rows tr.record').count();
    assert.ok(drawn <= Math.min(records.length, 100), `${drawn} rows drawn of ${records.length}`);
    if (records.length <= 20) assert.equal(drawn, records.length);
  }));

  test('filters by function or location, in any case', () => withReport(async (page) => {
    const first = records[0];
    const needles = [
      ...(expectation.filters || []),
      { text: first.function.toUpperCase() }, { text: first.location.slice(1).toLowerCase() },
      { text: '\u2042 no such label \u2042', matches: 0 },
    ];
    for (const { text, matches } of needles) {
      await page.fill('#filter', text);
      const needle = text.toLowerCase();
      const expected = byTotal().filter((index) =>
        records[index].function.toLowerCase().includes(needle) || records[index].location.toLowerCase().includes(needle));
      if (matches !== undefined) assert.equal(expected.length, matches, `the data has ${matches} matches for ${text}`);
      assert.deepEqual((await shownRows(page)).map((row) => row.index), expected, `rows for ${text}`);
      assert.equal(await page.textContent('#record-count'),
                   `Showing ${grouped(expected.length)} of ${grouped(records.length)} records`);
    }
    await page.fill('#filter', '');
    assert.equal((await shownRows(page)).length, records.length);
  }));

  test('draws each share as a bar of its row', () => withReport(async (page) => {
    for (const { index, shareFill } of await shownRows(page)) {
      assert.ok(Math.abs(shareFill - records[index].share) < 0.02,
                `share bar of record ${index}: ${shareFill} for ${records[index].share}`);
    }
  }));

  test('opens a histogram and a strip for each per-call region, the figures of its window for an averaged one',
       () => withReport(async (page) => {
    for (const index of sampleOfRecords()) {
      const record = records[index];
      const details = await openDetails(page, index);
      assert.ok(details, `details of record ${index}`);
      if (record.kind === 'per-call') {
        assert.ok(record.histogram, `record ${index} is per-call and has its histogram`);
        assert.deepEqual(details.histogram, record.histogram.counts, `histogram of record ${index}`);
        if (record.strip) {
          assert.deepEqual(details.strip, stripCounts(record.strip).filter((count) => count > 0), `strip of record ${index}`);
        } else {
          assert.equal(details.strip, null);
          assert.ok(details.text.includes('Start times were not kept for this region.'));
        }
      } else {
        assert.equal(details.histogram, null);
        assert.equal(details.figures['Calls counted'], grouped(record.calls));
        assert.equal(details.figures['Samples added'], grouped(record.samples));
      }
      if (record.notes) assert.ok(details.text.includes(record.notes), `notes of record ${index}`);
      await page.click(`#record-rows tr.record[data-index="${index}"]`);
      assert.equal(await openDetailsShown(page, index), false, `details of record ${index} close again`);
    }
  }));

  test('keeps open details under their row when sorting and filtering', () => withReport(async (page) => {
    const index = byTotal()[records.length - 1];
    await openDetails(page, index);
    await page.click('th[data-column="total"] button');
    assert.equal(await openDetailsShown(page, index), true);
    await page.fill('#filter', '\u2042 no such label \u2042');
    assert.equal(await page.locator('#record-rows tr.details:not([hidden])').count(), 0);
    await page.fill('#filter', '');
    assert.equal(await openDetailsShown(page, index), true);
  }));

  test('shows labels as text, never as markup', () => withReport(async (page) => {
    for (const row of await shownRows(page)) {
      assert.equal(row.cells.function, records[row.index].function);
      assert.equal(row.cells.location, records[row.index].location);
    }
    for (const index of sampleOfRecords(10)) await openDetails(page, index);
    const injected = await page.evaluate(() => ({
      flag: window.injected,
      scripts: document.scripts.length,
      images: document.images.length,
      bold: document.querySelectorAll('b').length,
    }));
    assert.deepEqual(injected, { flag: undefined, scripts: 2, images: 0, bold: 0 });
  }));

  test('writes the expected texts in the cells', () => withReport(async (page) => {
    const rows = await shownRows(page);
    for (const { function: name, texts } of expectation.cells || []) {
      const row = rows.find((r) => r.index === recordOf(name));
      for (const [column, text] of Object.entries(texts)) assert.equal(row.cells[column], text, `${column} of ${name}`);
    }
    for (const { function: name, texts } of expectation.windows || []) {
      const details = await openDetails(page, recordOf(name));
      assert.deepEqual(details.figures, texts, `window of ${name}`);
    }
  }));
  test('never cuts a number, a kind or a thread name, only a long label', () => withReport(async (page) => {
    const rows = await shownRows(page);
    assert.equal(rows.length, records.length);
    for (const row of rows) assert.deepEqual(row.cut, [], `record ${row.index}: ${JSON.stringify(row.cells)}`);
  }));
  test('lists each thread once, with its name and its id, in a box of its own', () => withReport(async (page) => {
    const list = await page.evaluate(() => ({
      rows: Array.from(document.querySelectorAll('#thread-list tbody tr'))
        .map((tr) => Array.from(tr.cells).map((cell) => cell.textContent)),
      height: document.getElementById('thread-box').getBoundingClientRect().height,
    }));
    assert.equal(list.rows.length, data.threads.length);
    list.rows.forEach(([index, name, id, count], i) => {
      const thread = data.threads[i];
      assert.deepEqual([index, id], [String(thread.index), String(thread.id)], `thread ${i}`);
      assert.ok(!name.includes(String(thread.id)), `the name of thread ${i} leaves its id to its own column: ${name}`);
      assert.equal(count, grouped(records.filter((r) => r.thread === i).length), `records of thread ${i}`);
    });
    (expectation.threads || []).forEach((expected, i) => {
      assert.deepEqual({ name: list.rows[i][1], id: list.rows[i][2] }, expected, `thread ${i}`);
    });
    assert.ok(list.height <= 200, `the thread list takes ${list.height} px`);
  }));

  test('fits a 1280-pixel window, or scrolls sideways with the labels kept in view', () => withReport(async (page) => {
    const seen = await page.evaluate(async () => {
      const view = document.getElementById('table-view');
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const box = view.getBoundingClientRect();
      const inView = (cell) => {
        const r = cell.getBoundingClientRect();
        return r.left >= box.left - 1 && r.right <= box.right + 1;
      };
      const fits = view.scrollWidth <= view.clientWidth;
      view.scrollLeft = view.scrollWidth;
      await frame();
      const row = document.querySelector('#record-rows tr.record');
      const labels = Array.from(row.querySelectorAll('td.label')).map(inView);
      const last = inView(row.cells[row.cells.length - 1]);
      const windowScrolls = document.documentElement.scrollWidth > window.innerWidth;
      view.scrollLeft = 0;
      return { fits, labels, last, windowScrolls, viewRight: box.right };
    });
    assert.equal(seen.windowScrolls, false, 'the page itself never scrolls sideways');
    assert.ok(seen.viewRight <= 1280, `the table's view ends at ${seen.viewRight} px`);
    if (!seen.fits) {
      assert.deepEqual(seen.labels, [true, true], 'function and location stay in view');
      assert.equal(seen.last, true, 'the last column can be scrolled into view');
    }
  }, { width: 1280, height: 800 }));

  // Where a tree's nodes lie: roots side by side over the thread's time in
  // regions, each node's children side by side from its left edge.
  function expectedLayout(tree, width) {
    const scale = tree.nodes.filter((n) => n.parent < 0).reduce((sum, n) => sum + n.totalSeconds, 0);
    const x = [];
    const next = [];
    let rootNext = 0;
    tree.nodes.forEach((node, i) => {
      const w = width * node.totalSeconds / scale;
      if (node.parent < 0) { x[i] = rootNext; rootNext += w; } else { x[i] = next[node.parent]; next[node.parent] += w; }
      next[i] = x[i];
      x[i] = { x: x[i], width: w };
    });
    return x;
  }

  async function openTree(page, thread) {
    const selector = `#call-trees details[data-thread="${thread}"]`;
    if (await page.getAttribute(selector, 'open') === null) await page.click(`${selector} > summary`);
    // A tree is drawn when its block opens, just after the click.
    await page.waitForSelector(`${selector} svg.flame`);
    return page.evaluate((selector) => {
      const svg = document.querySelector(`${selector} svg.flame`);
      return {
        width: Number(svg.getAttribute('width')),
        nodes: Array.from(svg.querySelectorAll('g.node')).map((g) => {
          const rect = g.querySelector('rect');
          return {
            node: Number(g.dataset.node), record: Number(g.dataset.record),
            x: Number(rect.getAttribute('x')), y: Number(rect.getAttribute('y')), width: Number(rect.getAttribute('width')),
            label: g.querySelector('text')?.textContent ?? null, title: g.querySelector('title').textContent,
          };
        }),
        cut: document.querySelector(`${selector} .flame-cut`)?.textContent ?? null,
      };
    }, selector);
  }

  test("draws each thread's call tree, every node as wide as its total time", () => withReport(async (page) => {
    for (const tree of trees) {
      const drawn = await openTree(page, tree.thread);
      const layout = expectedLayout(tree, drawn.width);
      const wide = tree.nodes.map((_, i) => i).filter((i) => layout[i].width >= 1);
      assert.deepEqual(drawn.nodes.map((n) => n.node), wide, `the nodes of thread ${tree.thread}`);
      const rowHeight = drawn.nodes.find((n) => tree.nodes[n.node].depth === 1)?.y ?? 20;
      for (const n of drawn.nodes) {
        const node = tree.nodes[n.node];
        const record = records[node.record];
        assert.equal(n.record, node.record);
        assert.ok(Math.abs(n.x - layout[n.node].x) < 0.02 && Math.abs(n.width - layout[n.node].width) < 0.02,
                  `node ${n.node} of thread ${tree.thread} at ${n.x} + ${n.width}, not ${layout[n.node].x} + ${layout[n.node].width}`);
        assert.equal(n.y, node.depth * rowHeight, `node ${n.node} at its depth`);
        const calls = `${grouped(node.calls)} ${node.calls === 1 ? 'call' : 'calls'}`;
        assert.equal(n.title, `${record.function} \u2014 ${record.location}: ${calls}, total ${durationText(node.totalSeconds)}, ` +
                              `self ${durationText(node.selfSeconds)}`);
        if (n.label !== null) assert.ok(record.function.startsWith(n.label.replace(/\u2026$/, '')), n.label);
      }
      assert.equal(drawn.cut, tree.cutAtDepth > 0
        ? `Cut at depth ${tree.cutAtDepth}: the nodes there hold every call below them.` : null);
    }
  }));

  test("shows a node's calls, total and self time when pointed at", () => withReport(async (page) => {
    for (const tree of spread(trees, 6)) {
      const drawn = await openTree(page, tree.thread);
      const node = drawn.nodes[drawn.nodes.length - 1].node;
      await page.hover(`#call-trees details[data-thread="${tree.thread}"] g.node[data-node="${node}"] rect`);
      const panel = await page.textContent(`#call-trees details[data-thread="${tree.thread}"] .flame-panel`);
      const title = await page.textContent(`#call-trees details[data-thread="${tree.thread}"] g.node[data-node="${node}"] title`);
      assert.equal(panel, title);
    }
  }));

  test("finds a node's record in the table when it is clicked, clearing a filter that hides it",
       () => withReport(async (page) => {
    for (const tree of spread(trees, 6)) {
      const drawn = await openTree(page, tree.thread);
      for (const [at, i] of spread(drawn.nodes.map((n) => n.node), 10).entries()) {
        const node = tree.nodes[i];
        const hide = at % 2 === 1;
        if (hide) await page.fill('#filter', '\u2042 no such label \u2042');
        await page.click(`#call-trees details[data-thread="${tree.thread}"] g.node[data-node="${i}"] rect`);
        const seen = await page.evaluate((index) => {
          const row = document.querySelector(`#record-rows tr.record[data-index="${index}"]`);
          if (!row) return null;
          const view = document.getElementById('table-view').getBoundingClientRect();
          const box = row.getBoundingClientRect();
          return {
            found: row.classList.contains('found'), focused: document.activeElement === row,
            inView: box.top >= view.top && box.bottom <= view.bottom,
            others: document.querySelectorAll('#record-rows tr.record.found').length,
            filter: document.getElementById('filter').value,
          };
        }, node.record);
        assert.deepEqual(seen, { found: true, focused: true, inView: true, others: 1, filter: '' },
                         `the row of record ${node.record} for node ${i} of thread ${tree.thread}`);
      }
    }
  }));
});

async function openDetailsShown(page, index) {
  await revealRow(page, index);
  return page.evaluate((index) => {
    const row = document.querySelector(`#record-rows tr.record[data-index="${index}"]`);
    const next = row.nextElementSibling;
    return Boolean(next && next.classList.contains('details') && !next.hidden);
  }, index);
}
