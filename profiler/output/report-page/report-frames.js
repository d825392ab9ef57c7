/* Each frame set's frame times as a chart at the top of the page: one bar a
 * frame, carrying its number (from 1) in data-frame, the budget as a line
 * and the frames over it marked. A set too long for the view scrolls
 * sideways and zooms; only the bars in view are drawn, each an element of
 * its own, and an overview below shows the whole set's longest frames with
 * where the view is. Pointing at a bar shows its time; a click lists the
 * regions that ran in the frame by self time against their median frame,
 * and marks them in the call trees. */

var FRAME_CHART_HEIGHT = 140;
var FRAME_OVERVIEW_HEIGHT = 28;
var FRAME_BAR_MAX = 24;        // pixels a bar at most, when the set fits
var FRAME_BAR_MIN = 1;         // pixels a bar at least, however many frames
var FRAME_BAR_ZOOMED = 32;     // and at most, zoomed in

function framesText(count) {
  return countText(count) + (count === 1 ? ' frame' : ' frames');
}

function frameSeconds(set, ticks) {
  return ticks / set.frequency;
}

function frameSetSummary(set) {
  if (!set.ticks.length) {
    return set.name + ': ' + (set.lostFrames ? 'no frame kept'
                                             : 'no frame: marked once, and a frame lasts from one mark to the next');
  }
  return set.name + ': ' + framesText(set.ticks.length) + ', median ' +
         durationText(frameSeconds(set, frameMedianTicks(set))) + ', max ' +
         durationText(frameSeconds(set, set.ticks[set.slowest])) + ', ' + countText(set.overBudget) +
         ' over the budget of ' + durationText(frameSeconds(set, set.budgetTicks));
}

// "Frame 77: 47.0 ms, over the budget, at 1.23 s"
function frameFigures(set, index) {
  var ticks = set.ticks[index];
  return 'Frame ' + countText(set.firstFrame + index) + ': ' + durationText(frameSeconds(set, ticks)) +
         (ticks > set.budgetTicks ? ', over the budget' : '') + ', at ' +
         durationText(frameSeconds(set, set.starts[index])) + ' into the run';
}

// A set's chart: its block, which drawChart draws once it has its width.
// The chart's state is one object, which the functions below share:
// setFrameChartSet gives it a newer set of the same name (the live view's).
function createFrameChart(data, set, onPickRegion) {
  var chart = { data: data, set: set, onPickRegion: onPickRegion, barWidth: 0, picked: -1 };
  chart.block = element('div', 'frame-set');
  chart.block.dataset.set = set.name;
  chart.heading = chart.block.appendChild(element('h3', 'frame-set-summary', ''));
  chart.lost = chart.block.appendChild(element('p', 'frame-lost', ''));
  showFrameSetFacts(chart);
  chart.block.frameChart = chart;
  chart.block.drawChart = function () { drawFrameChart(chart); };
  return chart.block;
}

function showFrameSetFacts(chart) {
  var set = chart.set;
  chart.heading.textContent = frameSetSummary(set);
  chart.lost.hidden = !set.lostFrames;
  chart.lost.textContent = set.lostFrames ? 'Lost: ' + framesText(set.lostFrames) +
                                            ' past the memory budget, in no figure here.' : '';
  // The chart itself once the set has a frame: a set marked once has none.
  if (set.ticks.length && !chart.parts) {
    buildFrameChartParts(chart);
    wireFrameChart(chart);
  }
}

function frameButton(className, text) {
  var button = element('button', className, text);
  button.type = 'button';
  return button;
}

// The tools, the scrolling chart, the overview and the frame's breakdown.
function buildFrameChartParts(chart) {
  var name = chart.set.name;
  chart.parts = chart.block.appendChild(element('div', 'frame-parts'));
  var tools = chart.parts.appendChild(element('div', 'frame-tools'));
  chart.zoomOut = tools.appendChild(frameButton('frame-zoom-out', 'Zoom out'));
  chart.zoomIn = tools.appendChild(frameButton('frame-zoom-in', 'Zoom in'));
  chart.toSlowest = tools.appendChild(frameButton('frame-slowest', 'Slowest frame'));
  chart.readout = tools.appendChild(element('span', 'frame-readout',
                                            'Point at a bar for its frame time; click it for what ran in it.'));
  chart.readout.setAttribute('aria-live', 'polite');
  chart.scroller = chart.parts.appendChild(element('div', 'frame-scroller'));
  chart.scroller.tabIndex = 0;
  chart.scroller.setAttribute('aria-label', 'Frame times of ' + name + ': arrows pick a frame, + and - zoom');
  chart.spacer = chart.scroller.appendChild(element('div', 'frame-spacer'));
  chart.svg = chart.spacer.appendChild(svgElement('svg', { 'class': 'frame-chart', height: FRAME_CHART_HEIGHT,
                                                           role: 'group', 'aria-label': 'Frame times of ' + name }));
  chart.svg.dataset.set = name;
  chart.overview = chart.parts.appendChild(svgElement('svg', { 'class': 'frame-overview',
                                                               height: FRAME_OVERVIEW_HEIGHT, 'aria-hidden': 'true' }));
  chart.breakdown = chart.parts.appendChild(element('div', 'frame-breakdown'));
}

// The tallest bar's ticks: the slowest frame, or a little over the budget.
function frameTopTicks(set) {
  return Math.max(set.ticks[set.slowest] || 0, set.budgetTicks * 1.2, 1);
}

function frameBarHeight(chart, ticks, full) {
  var top = frameTopTicks(chart.set);
  return Math.max(1, Math.round(full * Math.min(ticks, top) / top));
}

function frameViewWidth(chart) { return Math.max(100, chart.scroller.clientWidth); }
// Every frame in view when it fits, else a pixel a frame at least.
function narrowestFrameBar(chart) {
  return Math.max(FRAME_BAR_MIN, Math.min(FRAME_BAR_MAX, frameViewWidth(chart) / chart.set.ticks.length));
}
function widestFrameBar(chart) { return Math.max(FRAME_BAR_ZOOMED, narrowestFrameBar(chart)); }

function frameBar(chart, i, left) {
  var set = chart.set;
  var h = frameBarHeight(chart, set.ticks[i], FRAME_CHART_HEIGHT - 4);
  var gap = chart.barWidth >= 4 ? 1 : 0;
  var bar = svgElement('rect', {
    x: (i * chart.barWidth - left).toFixed(2), y: FRAME_CHART_HEIGHT - h,
    width: Math.max(1, chart.barWidth - gap).toFixed(2), height: h,
    'class': 'frame-bar' + (set.ticks[i] > set.budgetTicks ? ' over' : '') + (i === chart.picked ? ' picked' : '') +
             (set.ticks[i] > frameTopTicks(set) ? ' clipped' : '')
  });
  bar.dataset.frame = String(set.firstFrame + i);
  return bar;
}

// The bars in view, the budget line and the overview.
function drawFrameChart(chart) {
  var set = chart.set;
  var count = set.ticks.length;
  if (!count || !chart.parts) return;
  if (!chart.barWidth) chart.barWidth = narrowestFrameBar(chart);
  var width = frameViewWidth(chart);
  chart.spacer.style.width = Math.ceil(count * chart.barWidth) + 'px';
  var left = chart.scroller.scrollLeft;
  var svg = chart.svg;
  svg.style.left = left + 'px';
  svg.setAttribute('width', width);
  svg.setAttribute('viewBox', '0 0 ' + width + ' ' + FRAME_CHART_HEIGHT);
  while (svg.firstChild) svg.removeChild(svg.firstChild);
  var first = Math.max(0, Math.floor(left / chart.barWidth));
  var last = Math.min(count - 1, Math.floor((left + width) / chart.barWidth));
  for (var i = first; i <= last; ++i) svg.appendChild(frameBar(chart, i, left));
  var budgetY = FRAME_CHART_HEIGHT - frameBarHeight(chart, set.budgetTicks, FRAME_CHART_HEIGHT - 4);
  svg.appendChild(svgElement('line', { 'class': 'frame-budget', x1: 0, x2: width, y1: budgetY, y2: budgetY }));
  svg.appendChild(svgText(width - 4, Math.max(10, budgetY - 3), 'budget ' +
                          durationText(frameSeconds(set, set.budgetTicks)), 'end'));
  drawFrameOverview(chart, first, last);
  chart.zoomIn.disabled = chart.barWidth >= widestFrameBar(chart);
  chart.zoomOut.disabled = chart.barWidth <= narrowestFrameBar(chart);
}

// One column of the overview: up to the budget in the bars' colour, above it marked.
function overviewColumn(chart, paths, longest, x, w) {
  var h = frameBarHeight(chart, longest, FRAME_OVERVIEW_HEIGHT - 2);
  var within = Math.min(h, frameBarHeight(chart, chart.set.budgetTicks, FRAME_OVERVIEW_HEIGHT - 2));
  paths.normal += 'M' + x + ' ' + FRAME_OVERVIEW_HEIGHT + 'v-' + within + 'h' + w + 'v' + within + 'z';
  if (h > within) {
    paths.overs += 'M' + x + ' ' + (FRAME_OVERVIEW_HEIGHT - within) + 'v-' + (h - within) + 'h' + w + 'v' +
                   (h - within) + 'z';
  }
}

// The longest frame of each pixel's share of the set, and the view's place.
function drawFrameOverview(chart, first, last) {
  var overview = chart.overview;
  var ticks = chart.set.ticks;
  var count = ticks.length;
  while (overview.firstChild) overview.removeChild(overview.firstChild);
  var width = frameViewWidth(chart);
  overview.setAttribute('width', width);
  if (count * chart.barWidth <= width + 1) { overview.style.display = 'none'; return; }
  overview.style.display = '';
  var columns = Math.min(width, count);
  var paths = { normal: '', overs: '' };
  for (var c = 0; c < columns; ++c) {
    var from = Math.floor(c * count / columns);
    var to = Math.max(from + 1, Math.floor((c + 1) * count / columns));
    var longest = 0;
    for (var i = from; i < to; ++i) longest = Math.max(longest, ticks[i]);
    overviewColumn(chart, paths, longest, (c * width / columns).toFixed(1), (width / columns).toFixed(2));
  }
  overview.appendChild(svgElement('path', { 'class': 'overview-bars', d: paths.normal }));
  overview.appendChild(svgElement('path', { 'class': 'overview-bars over', d: paths.overs }));
  overview.appendChild(svgElement('rect', {
    'class': 'overview-view', x: (first * width / count).toFixed(1), y: 0,
    width: Math.max(2, (last - first + 1) * width / count).toFixed(1), height: FRAME_OVERVIEW_HEIGHT
  }));
}

function scrollToFrame(chart, index) {
  var x = index * chart.barWidth;
  var scroller = chart.scroller;
  if (x < scroller.scrollLeft || x + chart.barWidth > scroller.scrollLeft + frameViewWidth(chart)) {
    scroller.scrollLeft = Math.max(0, x - frameViewWidth(chart) / 2);
  }
}

function zoomFrameChart(chart, factor) {
  var scroller = chart.scroller;
  var centre = (scroller.scrollLeft + frameViewWidth(chart) / 2) / chart.barWidth;
  chart.barWidth = Math.min(widestFrameBar(chart), Math.max(narrowestFrameBar(chart), chart.barWidth * factor));
  chart.spacer.style.width = Math.ceil(chart.set.ticks.length * chart.barWidth) + 'px';
  scroller.scrollLeft = Math.max(0, centre * chart.barWidth - frameViewWidth(chart) / 2);
  drawFrameChart(chart);
}

function pickFrame(chart, index) {
  chart.picked = index;
  scrollToFrame(chart, index);
  drawFrameChart(chart);
  chart.readout.textContent = frameFigures(chart.set, index);
  showFrameRegions(chart.data, chart.set, index, chart.breakdown, chart.onPickRegion);
}

// The frame's index in the set of the bar pointed at, or -1.
function frameOfTarget(chart, target) {
  var frame = target && target.dataset ? target.dataset.frame : undefined;
  return frame === undefined ? -1 : Number(frame) - chart.set.firstFrame;
}

function frameKey(chart, event) {
  var count = chart.set.ticks.length;
  if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
    event.preventDefault();
    var from = chart.picked < 0 ? Math.floor(chart.scroller.scrollLeft / chart.barWidth) : chart.picked;
    pickFrame(chart, Math.min(count - 1, Math.max(0, from + (event.key === 'ArrowRight' ? 1 : -1))));
  } else if (event.key === '+' || event.key === '=') {
    zoomFrameChart(chart, 2);
  } else if (event.key === '-') {
    zoomFrameChart(chart, 0.5);
  }
}

function wireFrameChart(chart) {
  var drawPending = false;
  function draw() { drawFrameChart(chart); }
  chart.scroller.addEventListener('scroll', function () {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(function () { drawPending = false; draw(); });
  });
  chart.svg.addEventListener('mouseover', function (event) {
    var index = frameOfTarget(chart, event.target);
    if (index >= 0) chart.readout.textContent = frameFigures(chart.set, index);
  });
  chart.svg.addEventListener('click', function (event) {
    var index = frameOfTarget(chart, event.target);
    if (index >= 0) pickFrame(chart, index);
  });
  chart.overview.addEventListener('click', function (event) {
    var box = chart.overview.getBoundingClientRect();
    var index = Math.floor((event.clientX - box.left) / box.width * chart.set.ticks.length);
    chart.scroller.scrollLeft = Math.max(0, index * chart.barWidth - frameViewWidth(chart) / 2);
    draw();
  });
  chart.scroller.addEventListener('keydown', function (event) { frameKey(chart, event); });
  chart.zoomIn.addEventListener('click', function () { zoomFrameChart(chart, 2); });
  chart.zoomOut.addEventListener('click', function () { zoomFrameChart(chart, 0.5); });
  chart.toSlowest.addEventListener('click', function () { pickFrame(chart, chart.set.slowest); });
  window.addEventListener('resize', draw);
}

// A newer set of the chart's frames: the bars follow, the picked frame
// stays picked while the set holds it, the zoom stays, the list of what ran
// in it stays as it was when clicked.
function setFrameChartSet(chart, data, set) {
  var pickedFrame = chart.picked >= 0 ? chart.set.firstFrame + chart.picked : -1;
  chart.data = data;
  chart.set = set;
  chart.picked = pickedFrame >= set.firstFrame && pickedFrame < set.firstFrame + set.ticks.length
                 ? pickedFrame - set.firstFrame : -1;
  if (chart.barWidth && set.ticks.length) chart.barWidth = Math.min(widestFrameBar(chart), Math.max(narrowestFrameBar(chart), chart.barWidth));
  showFrameSetFacts(chart);
  drawFrameChart(chart);
}

// What ran in the frame, by self time, each against its median frame; a
// click on a region finds its record in the table.
function showFrameRegions(data, set, index, panel, onPickRegion) {
  while (panel.firstChild) panel.removeChild(panel.firstChild);
  panel.dataset.frame = String(set.firstFrame + index);
  var regions = frameRegions(set, index);
  panel.appendChild(element('h4', '', frameFigures(set, index)));
  markFlameRecords(regions.map(function (region) { return region.record; }));
  if (!regions.length) {
    panel.appendChild(element('p', 'frame-no-region', 'No region ran in this frame.'));
    return;
  }
  var table = element('table', 'frame-regions');
  var head = element('tr');
  ['Region', 'Location', 'Self in this frame', 'Median frame'].forEach(function (text, i) {
    head.appendChild(element('th', i >= 2 ? 'number' : '', text));
  });
  table.appendChild(element('thead')).appendChild(head);
  var body = table.appendChild(element('tbody'));
  regions.forEach(function (region) {
    var record = data.records[region.record] || { 'function': '?', location: '' };
    var row = element('tr', 'frame-region');
    row.dataset.record = String(region.record);
    row.tabIndex = 0;
    row.appendChild(element('td', 'label', String(record['function'])));
    row.appendChild(element('td', 'label', String(record.location)));
    row.appendChild(element('td', 'number', durationText(frameSeconds(set, region.selfTicks))));
    row.appendChild(element('td', 'number', durationText(frameSeconds(set, region.medianTicks))));
    body.appendChild(row);
  });
  function pickRow(event) {
    var row = event.target.closest ? event.target.closest('tr.frame-region') : null;
    if (row) onPickRegion(Number(row.dataset.record));
  }
  table.addEventListener('click', pickRow);
  table.addEventListener('keydown', function (event) {
    if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); pickRow(event); }
  });
  panel.appendChild(table);
  var more = set.leftOut[index];
  if (more) {
    panel.appendChild(element('p', 'frame-more', (more === 1 ? '1 more region' : countText(more) + ' more regions') +
                                                 ' ran in this frame, with less self time; the page keeps the ' +
                                                 countText(set.regionsKept) + ' with the most.'));
  }
}

// A chart for each set, at the top of the page.
function showFrameCharts(data, onPickRegion) {
  var section = document.getElementById('frames');
  var sets = readFrameSets(data);
  section.hidden = sets.length === 0;
  var charts = sets.map(function (set) {
    var chart = createFrameChart(data, set, onPickRegion);
    section.appendChild(chart);
    return chart;
  });
  charts.forEach(function (chart) { if (chart.drawChart) chart.drawChart(); });
}
