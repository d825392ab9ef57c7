/* A record's charts, drawn when its row is first opened: the histogram of its
 * call durations and the strip of its calls over the run share one frame,
 * axis and bar drawing; an averaged record shows its window's figures. */

var CHART_HEIGHT = 150;
var CHART_MARGIN = { left: 44, right: 10, top: 14, bottom: 30 };

// An empty chart: its svg, the plot's box and its two axes.
function chartFrame(width, className, label, binCount) {
  var svg = svgElement('svg', {
    width: width, height: CHART_HEIGHT, viewBox: '0 0 ' + width + ' ' + CHART_HEIGHT,
    'class': className, role: 'img', 'aria-label': label
  });
  var frame = {
    svg: svg, width: width, left: CHART_MARGIN.left, right: width - CHART_MARGIN.right,
    top: CHART_MARGIN.top, bottom: CHART_HEIGHT - CHART_MARGIN.bottom
  };
  frame.plotWidth = frame.right - frame.left;
  frame.plotHeight = frame.bottom - frame.top;
  frame.binWidth = binCount ? frame.plotWidth / binCount : frame.plotWidth;
  svg.appendChild(svgElement('line', { x1: frame.left, y1: frame.bottom, x2: frame.right, y2: frame.bottom, 'class': 'axis' }));
  svg.appendChild(svgElement('line', { x1: frame.left, y1: frame.top, x2: frame.left, y2: frame.bottom, 'class': 'axis' }));
  return frame;
}

// The texts around the plot: the top of the value axis, the time axis's
// marks ([x, text, anchor]) and its caption.
function chartAxisTexts(frame, topText, marks, caption) {
  var svg = frame.svg;
  svg.appendChild(svgText(frame.left - 4, frame.top + 4, topText, 'end'));
  svg.appendChild(svgText(frame.left - 4, frame.bottom, '0', 'end'));
  marks.forEach(function (mark) { svg.appendChild(svgText(mark[0], frame.bottom + 14, mark[1], mark[2])); });
  svg.appendChild(svgText(frame.left + frame.plotWidth / 2, frame.bottom + 27, caption, 'middle'));
}

function chartBar(frame, x, width, height, className, count, title) {
  var bar = svgElement('rect', {
    x: x.toFixed(2), y: (frame.bottom - height).toFixed(1),
    width: width.toFixed(2), height: height.toFixed(1), 'class': className
  });
  bar.setAttribute('data-count', String(count));
  svgTitle(bar, title);
  frame.svg.appendChild(bar);
}

function callsText(count) {
  return countText(count) + (count === 1 ? ' call' : ' calls');
}

// Bins are logarithmic in duration, so equal widths make a log axis; the
// counts are drawn on a log scale too, so that one slow call among
// thousands of quick ones still shows.
function drawHistogram(histogram) {
  var bins = histogramBins(histogram);
  var counts = bins.counts;
  var edges = bins.edgesSeconds;
  var width = Math.max(320, Math.min(640, CHART_MARGIN.left + CHART_MARGIN.right + counts.length * 14));
  var frame = chartFrame(width, 'histogram', 'Call durations', counts.length);
  var most = 0;
  counts.forEach(function (count) { if (count > most) most = count; });
  var scale = Math.log(1 + most) || 1;
  counts.forEach(function (count, i) {
    var height = count > 0 ? Math.max(2, frame.plotHeight * Math.log(1 + count) / scale) : 0;
    chartBar(frame, frame.left + i * frame.binWidth + 0.5, Math.max(1, frame.binWidth - 1), height, 'bar', count,
             callsText(count) + ' from ' + durationText(edges[i]) + ' to ' + durationText(edges[i + 1]));
  });
  var marks = [];
  if (edges.length) {
    marks.push([frame.left, durationText(edges[0]), 'start']);
    marks.push([frame.right, durationText(edges[edges.length - 1]), 'end']);
    if (edges.length > 2) {
      var middle = Math.floor(counts.length / 2);
      marks.push([frame.left + middle * frame.binWidth, durationText(edges[middle]), 'middle']);
    }
  }
  chartAxisTexts(frame, countText(most), marks, 'call duration (log scale)');
  return frame.svg;
}

// Each bar is the longest call that started in its slice of the run, on a
// linear scale, so a spike stands out where it happened.
function drawStrip(strip) {
  var bins = stripBins(strip);
  var counts = bins.counts;
  var longest = bins.maxSeconds;
  var frame = chartFrame(640, 'strip', 'Calls over the run', counts.length);
  var peak = 0;
  var peakIndex = -1;
  counts.forEach(function (count, i) {
    if (count > 0 && longest[i] > peak) { peak = longest[i]; peakIndex = i; }
  });
  counts.forEach(function (count, i) {
    if (!(count > 0)) return;
    var height = peak > 0 ? Math.max(1, frame.plotHeight * longest[i] / peak) : 1;
    var from = strip.startSeconds + i * strip.binSeconds;
    chartBar(frame, frame.left + i * frame.binWidth, Math.max(1, frame.binWidth * 0.9), height,
             i === peakIndex ? 'bar peak' : 'bar', count,
             callsText(count) + ' starting from ' + durationText(from) + ' to ' +
             durationText(from + strip.binSeconds) + ', longest ' + durationText(longest[i]));
  });
  var end = strip.startSeconds + counts.length * strip.binSeconds;
  chartAxisTexts(frame, durationText(peak),
                 [[frame.left, durationText(strip.startSeconds), 'start'], [frame.right, durationText(end), 'end']],
                 'time in the run (longest call started in each slice)');
  return frame.svg;
}

function windowFigures(record) {
  var table = element('table', 'window-figures');
  [['Calls counted', countText(record.calls)],
   ['Samples added', countText(record.samples)],
   ['Mean', durationText(record.meanSeconds)],
   ['Min', durationText(record.minSeconds)],
   ['Max', durationText(record.maxSeconds)]].forEach(function (figure) {
    var row = element('tr');
    row.appendChild(element('th', '', figure[0]));
    row.appendChild(element('td', 'number', figure[1]));
    table.appendChild(row);
  });
  return table;
}

function chartBlock(heading, content) {
  var block = element('div', 'chart');
  block.appendChild(element('h3', '', heading));
  block.appendChild(content);
  return block;
}

// What an opened row shows under it.
function recordDetails(record) {
  var holder = element('div', 'details-content');
  if (record.notes) holder.appendChild(element('p', 'details-notes', 'Notes: ' + record.notes));
  var charts = element('div', 'charts');
  if (record.kind === 'averaged') {
    charts.appendChild(chartBlock('Last window of calls', windowFigures(record)));
  } else {
    charts.appendChild(chartBlock('Call durations',
      record.histogram && (record.histogram.counts || record.histogram.packed)
        ? drawHistogram(record.histogram)
        : element('p', 'no-chart', 'No durations were kept for this region.')));
    charts.appendChild(chartBlock('Calls over the run',
      record.strip && (record.strip.counts || record.strip.packed)
        ? drawStrip(record.strip)
        : element('p', 'no-chart', 'Start times were not kept for this region.')));
  }
  holder.appendChild(charts);
  return holder;
}
