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
  return 'Frame ' + countText(index + 1) + ': ' + durationText(frameSeconds(set, ticks)) +
         (ticks > set.budgetTicks ? ', over the budget' : '') + ', at ' +
         durationText(frameSeconds(set, set.starts[index])) + ' into the run';
}

function createFrameChart(data, set, onPickRegion) {
  var block = element('div', 'frame-set');
  block.dataset.set = set.name;
  block.appendChild(element('h3', 'frame-set-summary', frameSetSummary(set)));
  if (set.lostFrames) {
    block.appendChild(element('p', 'frame-lost', 'Lost: ' + framesText(set.lostFrames) +
                                                 ' past the memory budget, in no figure here.'));
  }
  if (!set.ticks.length) return block;

  var tools = element('div', 'frame-tools');
  var zoomOut = element('button', 'frame-zoom-out', 'Zoom out');
  var zoomIn = element('button', 'frame-zoom-in', 'Zoom in');
  var toSlowest = element('button', 'frame-slowest', 'Slowest frame');
  [zoomOut, zoomIn, toSlowest].forEach(function (button) { button.type = 'button'; tools.appendChild(button); });
  var readout = element('span', 'frame-readout', 'Point at a bar for its frame time; click it for what ran in it.');
  readout.setAttribute('aria-live', 'polite');
  tools.appendChild(readout);
  block.appendChild(tools);

  var scroller = element('div', 'frame-scroller');
  scroller.tabIndex = 0;
  scroller.setAttribute('aria-label', 'Frame times of ' + set.name + ': arrows pick a frame, + and - zoom');
  var spacer = element('div', 'frame-spacer');
  var svg = svgElement('svg', { 'class': 'frame-chart', height: FRAME_CHART_HEIGHT, role: 'group',
                                'aria-label': 'Frame times of ' + set.name });
  svg.dataset.set = set.name;
  spacer.appendChild(svg);
  scroller.appendChild(spacer);
  block.appendChild(scroller);
  var overview = svgElement('svg', { 'class': 'frame-overview', height: FRAME_OVERVIEW_HEIGHT,
                                     'aria-hidden': 'true' });
  block.appendChild(overview);
  var breakdown = element('div', 'frame-breakdown');
  block.appendChild(breakdown);

  var count = set.ticks.length;
  var topTicks = Math.max(set.ticks[set.slowest], set.budgetTicks * 1.2, 1);
  var barWidth = 0;   // pixels a frame; 0 until the block has its width
  var picked = -1;

  function height(ticks) { return Math.max(1, Math.round((FRAME_CHART_HEIGHT - 4) * Math.min(ticks, topTicks) / topTicks)); }
  function overviewHeight(ticks) {
    return Math.max(1, Math.round((FRAME_OVERVIEW_HEIGHT - 2) * Math.min(ticks, topTicks) / topTicks));
  }
  function viewWidth() { return Math.max(100, scroller.clientWidth); }
  function fitWidth() { return Math.min(FRAME_BAR_MAX, viewWidth() / count); }
  // Every frame in view when it fits, else a pixel a frame at least.
  function narrowest() { return Math.max(FRAME_BAR_MIN, fitWidth()); }
  function widest() { return Math.max(FRAME_BAR_ZOOMED, narrowest()); }

  function draw() {
    if (!barWidth) barWidth = narrowest();
    var width = viewWidth();
    spacer.style.width = Math.ceil(count * barWidth) + 'px';
    var left = scroller.scrollLeft;
    svg.style.left = left + 'px';
    svg.setAttribute('width', width);
    svg.setAttribute('viewBox', '0 0 ' + width + ' ' + FRAME_CHART_HEIGHT);
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var first = Math.max(0, Math.floor(left / barWidth));
    var last = Math.min(count - 1, Math.floor((left + width) / barWidth));
    var gap = barWidth >= 4 ? 1 : 0;
    for (var i = first; i <= last; ++i) {
      var h = height(set.ticks[i]);
      var over = set.ticks[i] > set.budgetTicks;
      var bar = svgElement('rect', {
        x: (i * barWidth - left).toFixed(2), y: FRAME_CHART_HEIGHT - h, width: Math.max(1, barWidth - gap).toFixed(2),
        height: h, 'class': 'frame-bar' + (over ? ' over' : '') + (i === picked ? ' picked' : '') +
                           (set.ticks[i] > topTicks ? ' clipped' : '')
      });
      bar.dataset.frame = String(i + 1);
      svg.appendChild(bar);
    }
    var budgetY = FRAME_CHART_HEIGHT - height(set.budgetTicks);
    svg.appendChild(svgElement('line', { 'class': 'frame-budget', x1: 0, x2: width, y1: budgetY, y2: budgetY }));
    svg.appendChild(svgText(width - 4, Math.max(10, budgetY - 3), 'budget ' +
                            durationText(frameSeconds(set, set.budgetTicks)), 'end'));
    drawOverview(first, last);
    zoomIn.disabled = barWidth >= widest();
    zoomOut.disabled = barWidth <= narrowest();
  }

  // The longest frame of each pixel's share of the set, and the view's place.
  function drawOverview(first, last) {
    while (overview.firstChild) overview.removeChild(overview.firstChild);
    var width = viewWidth();
    overview.setAttribute('width', width);
    if (count * barWidth <= width + 1) { overview.style.display = 'none'; return; }
    overview.style.display = '';
    var columns = Math.min(width, count);
    var normal = '';
    var overs = '';
    for (var c = 0; c < columns; ++c) {
      var from = Math.floor(c * count / columns);
      var to = Math.max(from + 1, Math.floor((c + 1) * count / columns));
      var longest = 0;
      for (var i = from; i < to; ++i) longest = Math.max(longest, set.ticks[i]);
      // Up to the budget in the bars' colour, above it marked.
      var h = overviewHeight(longest);
      var within = Math.min(h, overviewHeight(set.budgetTicks));
      var x = (c * width / columns).toFixed(1);
      var w = (width / columns).toFixed(2);
      normal += 'M' + x + ' ' + FRAME_OVERVIEW_HEIGHT + 'v-' + within + 'h' + w + 'v' + within + 'z';
      if (h > within) overs += 'M' + x + ' ' + (FRAME_OVERVIEW_HEIGHT - within) + 'v-' + (h - within) + 'h' + w + 'v' + (h - within) + 'z';
    }
    overview.appendChild(svgElement('path', { 'class': 'overview-bars', d: normal }));
    overview.appendChild(svgElement('path', { 'class': 'overview-bars over', d: overs }));
    overview.appendChild(svgElement('rect', {
      'class': 'overview-view', x: (first * width / count).toFixed(1), y: 0,
      width: Math.max(2, (last - first + 1) * width / count).toFixed(1), height: FRAME_OVERVIEW_HEIGHT
    }));
  }

  function scrollToFrame(index) {
    var x = index * barWidth;
    if (x < scroller.scrollLeft || x + barWidth > scroller.scrollLeft + viewWidth()) {
      scroller.scrollLeft = Math.max(0, x - viewWidth() / 2);
    }
  }

  function zoom(factor) {
    var centre = (scroller.scrollLeft + viewWidth() / 2) / barWidth;
    barWidth = Math.min(widest(), Math.max(narrowest(), barWidth * factor));
    spacer.style.width = Math.ceil(count * barWidth) + 'px';
    scroller.scrollLeft = Math.max(0, centre * barWidth - viewWidth() / 2);
    draw();
  }

  function pick(index) {
    picked = index;
    scrollToFrame(index);
    draw();
    readout.textContent = frameFigures(set, index);
    showFrameRegions(data, set, index, breakdown, onPickRegion);
  }

  function frameOf(target) {
    var frame = target && target.dataset ? target.dataset.frame : undefined;
    return frame === undefined ? -1 : Number(frame) - 1;
  }

  var drawPending = false;
  scroller.addEventListener('scroll', function () {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(function () { drawPending = false; draw(); });
  });
  svg.addEventListener('mouseover', function (event) {
    var index = frameOf(event.target);
    if (index >= 0) readout.textContent = frameFigures(set, index);
  });
  svg.addEventListener('click', function (event) {
    var index = frameOf(event.target);
    if (index >= 0) pick(index);
  });
  overview.addEventListener('click', function (event) {
    var box = overview.getBoundingClientRect();
    var index = Math.floor((event.clientX - box.left) / box.width * count);
    scroller.scrollLeft = Math.max(0, index * barWidth - viewWidth() / 2);
    draw();
  });
  scroller.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      event.preventDefault();
      var from = picked < 0 ? Math.floor(scroller.scrollLeft / barWidth) : picked;
      pick(Math.min(count - 1, Math.max(0, from + (event.key === 'ArrowRight' ? 1 : -1))));
    } else if (event.key === '+' || event.key === '=') {
      zoom(2);
    } else if (event.key === '-') {
      zoom(0.5);
    }
  });
  zoomIn.addEventListener('click', function () { zoom(2); });
  zoomOut.addEventListener('click', function () { zoom(0.5); });
  toSlowest.addEventListener('click', function () { pick(set.slowest); });
  window.addEventListener('resize', function () { draw(); });
  block.drawChart = draw;
  return block;
}

// What ran in the frame, by self time, each against its median frame; a
// click on a region finds its record in the table.
function showFrameRegions(data, set, index, panel, onPickRegion) {
  while (panel.firstChild) panel.removeChild(panel.firstChild);
  panel.dataset.frame = String(index + 1);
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
