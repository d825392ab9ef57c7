// A made-up run of many regions over several threads, with bins and strips
// as large as a long run gives them, for the page's size and drawing time.
// Deterministic: the same count gives the same data.

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

// Rounded like a writer that prints nine significant digits.
const round = (x) => Number(x.toPrecision(9));

export function largeRun(regionCount = 1000, { threadCount = 4, histogramBins = 40, stripBins = 200 } = {}) {
  const next = random(42);
  const runSeconds = 600;
  const threads = Array.from({ length: threadCount }, (_, index) => ({
    index, id: 1000 + index, name: index === 0 ? 'main thread' : `worker ${index}`,
  }));
  const records = [];
  for (let i = 0; i < regionCount; ++i) {
    const thread = i % threadCount;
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
    records.push(record);
  }
  return {
    build: 'Build Info: Large Run', clock: 'performance counter', frequency: 10000000,
    date: '2026-12-22 05:10:00', runSeconds, threads, records,
  };
}
