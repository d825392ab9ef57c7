/* The run's data as the rest of the page reads it. The profiler writes the
 * compact form (profiler/output/ReportPageFile.cpp); the keyed form that
 * report.js describes is read as well. Compact: under "compact", the
 * "recordFields" that each record's
 * array of values holds in order (a field named "xTicks" is a time in ticks,
 * read as "xSeconds"), "binsPerDecade" of the histograms, and the run's
 * "strip" slices ("startSeconds", "binSeconds", "binCount"); a record's
 * "histogram" is then [first bin, counts...] (bin k from 10^(k/b) s) and its
 * "strip" [slice, calls, longest ticks, ...] for the slices with calls; a
 * call tree's nodes come "packed" as [record, parent, calls, total ticks,
 * self ticks, depth, ...]. The charts' data stays packed until a row is
 * opened. */

function readData() {
  var holder = document.getElementById('profile-data');
  return expandData(JSON.parse(holder.textContent));
}

// The data as the page reads it, from either form.
function expandData(data) {
  if (!data || !Array.isArray(data.records)) throw new Error('the report holds no records');
  if (!Array.isArray(data.threads)) data.threads = [];
  if (data.compact) {
    data.records = expandRecords(data);
    if (Array.isArray(data.trees)) data.trees.forEach(function (tree) { expandTree(tree, data.frequency); });
  }
  return data;
}

function expandRecords(data) {
  var compact = data.compact;
  var frequency = data.frequency;
  var fields = compact.recordFields.map(function (field) {
    var ticks = /Ticks$/.test(field);
    return { name: ticks ? field.slice(0, -5) + 'Seconds' : field, ticks: ticks };
  });
  return data.records.map(function (values) {
    var record = {};
    for (var f = 0; f < fields.length; ++f) {
      var value = values[f];
      record[fields[f].name] = fields[f].ticks && value !== null && value !== undefined ? value / frequency : value;
    }
    if (record.histogram) record.histogram = { packed: record.histogram, binsPerDecade: compact.binsPerDecade };
    if (record.strip) {
      record.strip = { packed: record.strip, startSeconds: compact.strip.startSeconds,
                       binSeconds: compact.strip.binSeconds, binCount: compact.strip.binCount, frequency: frequency };
    }
    return record;
  });
}

function expandTree(tree, frequency) {
  if (!tree.packed) return;
  var packed = tree.packed;
  tree.nodes = [];
  for (var i = 0; i + 5 < packed.length; i += 6) {
    tree.nodes.push({ record: packed[i], parent: packed[i + 1], calls: packed[i + 2],
                      totalSeconds: packed[i + 3] / frequency, selfSeconds: packed[i + 4] / frequency, depth: packed[i + 5] });
  }
  delete tree.packed;
}

// A histogram's counts and its bins' edges in seconds.
function histogramBins(histogram) {
  if (!histogram.packed) return histogram;
  var counts = histogram.packed.slice(1);
  var first = histogram.packed[0];
  var edges = [];
  for (var b = 0; b <= counts.length; ++b) edges.push(Math.pow(10, (first + b) / histogram.binsPerDecade));
  return { edgesSeconds: edges, counts: counts };
}

// Every slice of a strip: its calls and the longest of them in seconds
// (null where it has none).
function stripBins(strip) {
  if (strip.counts) return { counts: strip.counts, maxSeconds: strip.maxSeconds };
  var counts = new Array(strip.binCount).fill(0);
  var maxSeconds = new Array(strip.binCount).fill(null);
  for (var i = 0; i + 2 < strip.packed.length; i += 3) {
    counts[strip.packed[i]] = strip.packed[i + 1];
    maxSeconds[strip.packed[i]] = strip.packed[i + 2] / strip.frequency;
  }
  return { counts: counts, maxSeconds: maxSeconds };
}
