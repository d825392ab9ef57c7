// A made-up run of many regions over several threads, for the page's size
// and drawing time. Deterministic: the same arguments give the same data.
//
// Shapes: "busy" (the default), regions of up to 100,000 calls each with bins
// and strips as large as a long run gives them; "many", regions of 1 to 20
// calls each, as a program with 100,000 distinct label pairs has them.
// Forms: "keyed", each record an object and every strip bin written, as the
// profiler writes pages today; "compact" (the "many" shape only), the form
// the page also reads (see report-data.js): records as arrays of values,
// times in ticks, histograms as their first bin and counts, strips as their
// bins with calls alone, call trees as (record, parent, calls, total
// ticks, self ticks, depth) of each node. The "many" shape has call trees.

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

// Rounded like a writer that prints nine significant digits.
const round = (x) => Number(x.toPrecision(9));
const BINS_PER_DECADE = 8;

function busyRecord(next, i, thread, runSeconds, { histogramBins, stripBins }) {
  const averaged = i % 10 === 9;
  const typical = 1e-7 * Math.pow(10, next() * 5);
  const calls = 1 + Math.floor(next() * 100000);
  const mean = typical * (1 + next() * 0.2);
  const min = typical * 0.5;
  const max = typical * (2 + next() * 500);
  const total = mean * calls;
  const record = {
    thread,
    function: `Function${i} <${thread}> & "co"`,
    location: `Module${i % 37}.cpp:${100 + i}`,
    notes: i % 3 === 0 ? `notes of region ${i}` : '',
    kind: averaged ? 'averaged' : 'per-call',
    calls,
    samples: averaged ? calls - 1 : calls,
    totalSeconds: round(total),
    share: round(Math.min(1, total / runSeconds)),
    meanSeconds: round(mean),
    minSeconds: round(min),
    medianSeconds: averaged ? null : round(typical),
    p95Seconds: averaged ? null : round(typical * 1.8),
    maxSeconds: round(max),
    histogram: null,
    strip: null,
  };
  if (!averaged) {
    const low = Math.log10(min);
    const step = (Math.log10(max) - low) / histogramBins;
    const edges = Array.from({ length: histogramBins + 1 }, (_, b) => round(Math.pow(10, low + b * step)));
    const counts = Array.from({ length: histogramBins }, (_, b) =>
      Math.floor(calls * Math.exp(-Math.pow((b - histogramBins / 4) / 4, 2)) / 7));
    counts[histogramBins - 1] = 1;
    record.histogram = { edgesSeconds: edges, counts };
    const stripCounts = [];
    const stripMax = [];
    for (let b = 0; b < stripBins; ++b) {
      const count = next() < 0.2 ? 0 : Math.floor(next() * calls / stripBins) + 1;
      stripCounts.push(count);
      stripMax.push(count === 0 ? null : round(typical * (1 + next() * (b === 77 ? 400 : 3))));
    }
    record.strip = { startSeconds: 0, binSeconds: runSeconds / stripBins, counts: stripCounts, maxSeconds: stripMax };
  }
  return record;
}

// A region of a few calls, with durations and starts in whole ticks of a
// 10 MHz clock: its figures, and the histogram and strip a writer makes of
// them (logarithmic bins of 10^(k/8) s from the first bin with a call to the
// last; 200 slices of the run).
const FREQUENCY = 10000000;

function fewCallsRecord(next, i, thread, runSeconds, { stripBins }) {
  const averaged = i % 10 === 9;
  const calls = 1 + Math.floor(next() * 20);
  const typical = 1e-7 * Math.pow(10, next() * 4) * FREQUENCY;
  const durations = Array.from({ length: calls }, () => Math.max(1, Math.round(typical * (0.5 + next() * 2))));
  const starts = Array.from({ length: calls }, () => next() * runSeconds);
  const sorted = durations.slice().sort((a, b) => a - b);
  const total = durations.reduce((a, b) => a + b, 0);
  const rank = (p) => sorted[Math.max(0, Math.ceil(p * calls) - 1)];
  const ticks = {
    totalTicks: total, meanTicks: round(total / calls), minTicks: sorted[0],
    medianTicks: averaged ? null : rank(0.5), p95Ticks: averaged ? null : rank(0.95), maxTicks: sorted[calls - 1],
  };
  const record = {
    thread,
    function: `Function${i}`,
    location: `Module${i % 97}.cpp:${100 + i}`,
    notes: i % 50 === 0 ? `notes of region ${i}` : '',
    kind: averaged ? 'averaged' : 'per-call',
    calls,
    samples: averaged ? Math.max(0, calls - 1) : calls,
    share: round(total / FREQUENCY / runSeconds),
    ticks,
    histogram: null,
    strip: null,
  };
  if (!averaged) {
    const bins = durations.map((d) => Math.floor(Math.log10(d / FREQUENCY) * BINS_PER_DECADE));
    const firstBin = Math.min(...bins);
    const counts = new Array(Math.max(...bins) - firstBin + 1).fill(0);
    for (const bin of bins) counts[bin - firstBin] += 1;
    record.histogram = { firstBin, counts };
    const stripCounts = new Array(stripBins).fill(0);
    const stripMax = new Array(stripBins).fill(0);
    starts.forEach((start, call) => {
      const bin = Math.min(stripBins - 1, Math.floor(start / runSeconds * stripBins));
      stripCounts[bin] += 1;
      stripMax[bin] = Math.max(stripMax[bin], durations[call]);
    });
    record.strip = { counts: stripCounts, maxTicks: stripMax };
  }
  return record;
}

const seconds = (ticks) => (ticks === null ? null : round(ticks / FREQUENCY));

// As pages are written today: seconds, every edge and every strip bin.
function keyedRecord(record, runSeconds) {
  if (!record.ticks) return record;
  const { ticks, histogram, strip, ...rest } = record;
  const keyed = {
    ...rest,
    totalSeconds: seconds(ticks.totalTicks), meanSeconds: seconds(ticks.meanTicks), minSeconds: seconds(ticks.minTicks),
    medianSeconds: seconds(ticks.medianTicks), p95Seconds: seconds(ticks.p95Ticks), maxSeconds: seconds(ticks.maxTicks),
    histogram: null, strip: null,
  };
  const order = ['thread', 'function', 'location', 'notes', 'kind', 'calls', 'samples', 'totalSeconds', 'share',
    'meanSeconds', 'minSeconds', 'medianSeconds', 'p95Seconds', 'maxSeconds', 'histogram', 'strip'];
  if (histogram) {
    keyed.histogram = {
      edgesSeconds: Array.from({ length: histogram.counts.length + 1 },
                               (_, b) => round(Math.pow(10, (histogram.firstBin + b) / BINS_PER_DECADE))),
      counts: histogram.counts,
    };
  }
  if (strip) {
    keyed.strip = {
      startSeconds: 0, binSeconds: runSeconds / strip.counts.length, counts: strip.counts,
      maxSeconds: strip.maxTicks.map((t, bin) => (strip.counts[bin] ? seconds(t) : null)),
    };
  }
  return Object.fromEntries(order.map((field) => [field, keyed[field]]));
}

const COMPACT_FIELDS = ['thread', 'function', 'location', 'notes', 'kind', 'calls', 'samples', 'totalTicks', 'share',
  'meanTicks', 'minTicks', 'medianTicks', 'p95Ticks', 'maxTicks', 'histogram', 'strip'];

// The compact form: an array of values, ticks for times, the histogram as
// its first bin and counts, the strip as (bin, calls, longest) of the bins
// with calls.
function compactRecord(record) {
  const values = { ...record, ...record.ticks };
  values.histogram = record.histogram ? [record.histogram.firstBin, ...record.histogram.counts] : null;
  if (record.strip) {
    values.strip = [];
    record.strip.counts.forEach((count, bin) => { if (count) values.strip.push(bin, count, record.strip.maxTicks[bin]); });
  }
  return COMPACT_FIELDS.map((field) => values[field]);
}

// Each thread's call tree over its regions of the "many" shape: each region
// a node, called from one on the path to the node before it (or a root), to
// depth 6 at most; its self time is the region's total, its total that with
// the totals below it added.
function callTrees(records, threadCount) {
  const trees = Array.from({ length: threadCount }, (_, thread) => ({ thread, cutAtDepth: 0, nodes: [] }));
  const paths = Array.from({ length: threadCount }, () => []);
  const next = random(7);
  records.forEach((record, index) => {
    const tree = trees[record.thread];
    const path = paths[record.thread];
    const depth = Math.floor(next() * Math.min(6, path.length + 1));
    path.length = depth;
    const self = record.ticks.totalTicks;
    tree.nodes.push({ record: index, parent: depth === 0 ? -1 : path[depth - 1], calls: record.calls,
                      totalTicks: self, selfTicks: self, depth });
    path.push(tree.nodes.length - 1);
  });
  for (const tree of trees) {
    for (let i = tree.nodes.length - 1; i >= 0; --i) {
      const node = tree.nodes[i];
      if (node.parent >= 0) tree.nodes[node.parent].totalTicks += node.totalTicks;
    }
  }
  return trees;
}

function keyedTree(tree) {
  return {
    thread: tree.thread, cutAtDepth: tree.cutAtDepth,
    nodes: tree.nodes.map(({ record, parent, calls, totalTicks, selfTicks, depth }) => ({
      record, parent, calls, totalSeconds: seconds(totalTicks), selfSeconds: seconds(selfTicks), depth,
    })),
  };
}

function compactTree(tree) {
  return {
    thread: tree.thread, cutAtDepth: tree.cutAtDepth,
    packed: tree.nodes.flatMap((n) => [n.record, n.parent, n.calls, n.totalTicks, n.selfTicks, n.depth]),
  };
}

export function largeRun(regionCount = 1000,
                         { threadCount = 4, histogramBins = 40, stripBins = 200, shape = 'busy', form = 'keyed' } = {}) {
  const next = random(42);
  const runSeconds = 600;
  const threads = Array.from({ length: threadCount }, (_, index) => ({
    index, id: 1000 + index, name: index === 0 ? 'main thread' : `worker ${index} (${1000 + index})`,
  }));
  const compact = form === 'compact' && shape === 'many';
  const made = [];
  for (let i = 0; i < regionCount; ++i) {
    const thread = i % threadCount;
    const options = { histogramBins, stripBins };
    made.push(shape === 'many' ? fewCallsRecord(next, i, thread, runSeconds, options)
                               : busyRecord(next, i, thread, runSeconds, options));
  }
  const records = made.map((record) => (compact ? compactRecord(record) : keyedRecord(record, runSeconds)));
  const run = {
    build: 'Build Info: Large Run', clock: 'performance counter', frequency: FREQUENCY,
    date: '2026-12-22 05:10:00', runSeconds, threads,
  };
  if (compact) {
    run.compact = {
      recordFields: COMPACT_FIELDS, binsPerDecade: BINS_PER_DECADE,
      strip: { startSeconds: 0, binSeconds: runSeconds / stripBins, binCount: stripBins },
    };
  }
  run.records = records;
  if (shape === 'many') run.trees = callTrees(made, threadCount).map(compact ? compactTree : keyedTree);
  return run;
}
