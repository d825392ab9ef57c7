/* The run's frame sets as the frame chart reads them, from the page's
 * "frames" member (profiler/output/ReportPageFrames.cpp): each set's frame
 * ticks, where each frame starts (from the first start and the gaps between
 * frames), each frame's regions as [page row, self ticks, ...] with the
 * count of those left out, and each row's median self time a frame. The
 * arrays stay as they came: a run of a hundred thousand frames is not
 * copied into objects. */

function readFrameSets(data) {
  var frames = data.frames;
  if (!frames || !Array.isArray(frames.sets)) return [];
  return frames.sets.map(function (set) { return frameSet(set, data.frequency, frames.regionsKept); });
}

function frameSet(set, frequency, regionsKept) {
  var ticks = Array.isArray(set.ticks) ? set.ticks : [];
  var count = ticks.length;
  var starts = new Float64Array(count);
  var gaps = Array.isArray(set.gaps) ? set.gaps : [];
  var at = set.firstStartTicks || 0;
  var g = 0;
  var slowest = -1;
  var over = 0;
  for (var i = 0; i < count; ++i) {
    if (g + 1 < gaps.length && gaps[g] === i) { at += gaps[g + 1]; g += 2; }
    starts[i] = at;
    at += ticks[i];
    if (slowest < 0 || ticks[i] > ticks[slowest]) slowest = i;
    if (ticks[i] > set.budgetTicks) over += 1;
  }
  var leftOut = {};
  var left = Array.isArray(set.regionsLeftOut) ? set.regionsLeftOut : [];
  for (var l = 0; l + 1 < left.length; l += 2) leftOut[left[l]] = left[l + 1];
  return {
    name: String(set.name), frequency: frequency, firstFrame: set.firstFrame || 1, budgetTicks: set.budgetTicks, lostFrames: set.lostFrames || 0,
    ticks: ticks, starts: starts, regions: Array.isArray(set.regions) ? set.regions : [], leftOut: leftOut,
    medianTicks: Array.isArray(set.medianTicks) ? set.medianTicks : [], regionsKept: regionsKept,
    slowest: slowest, overBudget: over
  };
}

// Frame index's regions, largest self time first: [{record, selfTicks, medianTicks}].
function frameRegions(set, index) {
  var packed = set.regions[index] || [];
  var regions = [];
  for (var i = 0; i + 1 < packed.length; i += 2) {
    regions.push({ record: packed[i], selfTicks: packed[i + 1], medianTicks: set.medianTicks[packed[i]] || 0 });
  }
  return regions;
}

// The frame times in order, for a set's percentiles.
function frameMedianTicks(set) {
  if (!set.ticks.length) return null;
  var sorted = Float64Array.from(set.ticks).sort();
  return sorted[Math.ceil(sorted.length / 2) - 1];
}
