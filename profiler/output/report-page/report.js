/* The report page: reads the run's data embedded in the page and draws the
 * run's facts, the table of records and, on demand, each record's charts.
 * Everything is built with DOM calls and textContent: labels are arbitrary
 * text and are never parsed as HTML.
 *
 * The data, in <script type="application/json" id="profile-data">, with every
 * "<" written as \u003c so the element cannot be closed early:
 *
 * {
 *   "build": "Build Info: Profiler Test @ Tervalen 10/2008",
 *   "clock": "performance counter",
 *   "frequency": 10000000,                 ticks per second
 *   "date": "2026-12-22 05:10:00",         local time the run ended
 *   "runSeconds": 12.5,                    from Init to Shutdown
 *   "threads": [ {"index": 0, "id": 1234, "name": "main thread"} ],
 *   "records": [
 *     { "thread": 0,                       index into threads
 *       "function": "...", "location": "...", "notes": "...",
 *       "kind": "per-call" | "averaged",
 *       "calls": 3,                        calls counted
 *       "samples": 3,                      samples kept/added
 *       "totalSeconds": 0.1, "share": 0.008,   share of the run, 0..1
 *       "meanSeconds": .., "minSeconds": .., "medianSeconds": .., "p95Seconds": .., "maxSeconds": ..,
 *                                          median and p95 are null for averaged records
 *       "histogram": { "edgesSeconds": [e0, ..., eN], "counts": [c0, ..., cN-1] },
 *                                          per-call only, else null; logarithmic bins
 *       "strip": { "startSeconds": 0, "binSeconds": 0.05, "counts": [...], "maxSeconds": [...] }
 *                                          per-call only: the calls whose start falls in each
 *                                          bin of run time, their number and their longest
 *                                          duration (null where the count is 0); null when
 *                                          start times were not kept
 *     } ]
 * }
 */
(function () {
  'use strict';

  var SVG_NS = 'http://www.w3.org/2000/svg';
  var DASH = '\u2014';
  var UNITS = [['ns', 1e-9], ['\u00b5s', 1e-6], ['ms', 1e-3], ['s', 1]];
  var collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

  // ---- Numbers as text -------------------------------------------------

  // Three significant digits in the unit that reads best.
  function formatSeconds(seconds) {
    if (seconds === null || seconds === undefined || !isFinite(seconds)) return DASH;
    if (seconds === 0) return '0 s';
    var size = Math.abs(seconds);
    var unit = size < 1e-6 ? 0 : size < 1e-3 ? 1 : size < 1 ? 2 : 3;
    var value = seconds / UNITS[unit][1];
    // 999.7 ns rounds to 1000 ns: say 1.00 us instead.
    if (Math.abs(Number(value.toPrecision(3))) >= 1000 && unit < UNITS.length - 1) {
      unit += 1;
      value = seconds / UNITS[unit][1];
    }
    if (Math.abs(value) >= 1000) return Math.round(value) + ' ' + UNITS[unit][0];
    return value.toPrecision(3) + ' ' + UNITS[unit][0];
  }

  function formatShare(share) {
    if (share === null || share === undefined || !isFinite(share)) return DASH;
    if (share === 0) return '0%';
    var percent = share * 100;
    if (percent < 0.01) return '<0.01%';
    return (percent >= 1000 ? String(Math.round(percent)) : percent.toPrecision(3)) + '%';
  }

  // Digits grouped by commas, the same in every locale.
  function formatCount(count) {
    if (count === null || count === undefined) return DASH;
    return String(count).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  // ---- Small DOM helpers -----------------------------------------------

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function svgElement(tag, attributes) {
    var node = document.createElementNS(SVG_NS, tag);
    for (var name in attributes) node.setAttribute(name, attributes[name]);
    return node;
  }

  function svgText(x, y, text, anchor) {
    var node = svgElement('text', { x: x, y: y, 'text-anchor': anchor || 'start' });
    node.textContent = text;
    return node;
  }

  function svgTitle(parent, text) {
    var title = svgElement('title', {});
    title.textContent = text;
    parent.appendChild(title);
  }

  // ---- The data ----------------------------------------------------------

  function readData() {
    var holder = document.getElementById('profile-data');
    var data = JSON.parse(holder.textContent);
    if (!data || !Array.isArray(data.records)) throw new Error('the report holds no records');
    if (!Array.isArray(data.threads)) data.threads = [];
    return data;
  }

  function threadLabel(data, index) {
    var thread = data.threads[index];
    if (thread && thread.name) return thread.name;
    return 'thread ' + index;
  }

  // ---- Columns -------------------------------------------------------------

  function timeColumn(key, title, field) {
    return {
      key: key, title: title, numeric: true,
      value: function (r) { return r[field]; },
      text: function (r) { return formatSeconds(r[field]); }
    };
  }

  function makeColumns(data) {
    return [
      { key: 'thread', title: 'Thread', numeric: false, ordinal: true,
        value: function (r) { return r.thread; },
        text: function (r) { return threadLabel(data, r.thread); } },
      { key: 'function', title: 'Function', numeric: false, label: true,
        value: function (r) { return r.function; }, text: function (r) { return r.function; } },
      { key: 'location', title: 'Location', numeric: false, label: true,
        value: function (r) { return r.location; }, text: function (r) { return r.location; } },
      { key: 'kind', title: 'Kind', numeric: false,
        value: function (r) { return r.kind; }, text: function (r) { return r.kind; } },
      { key: 'calls', title: 'Calls', numeric: true,
        value: function (r) { return r.calls; }, text: function (r) { return formatCount(r.calls); } },
      timeColumn('total', 'Total', 'totalSeconds'),
      { key: 'share', title: 'Share', numeric: true, share: true,
        value: function (r) { return r.share; }, text: function (r) { return formatShare(r.share); } },
      timeColumn('mean', 'Mean', 'meanSeconds'),
      timeColumn('min', 'Min', 'minSeconds'),
      timeColumn('median', 'Median', 'medianSeconds'),
      timeColumn('p95', 'P95', 'p95Seconds'),
      timeColumn('max', 'Max', 'maxSeconds')
    ];
  }

  function isMissing(value) {
    return value === null || value === undefined || (typeof value === 'number' && isNaN(value));
  }

  // Missing values go last whichever way the column is sorted; ties keep
  // the order the data came in.
  function comparer(column, direction) {
    var sign = direction === 'ascending' ? 1 : -1;
    return function (a, b) {
      var x = column.value(a.record);
      var y = column.value(b.record);
      var xMissing = isMissing(x);
      var yMissing = isMissing(y);
      if (xMissing || yMissing) {
        if (xMissing && yMissing) return a.index - b.index;
        return xMissing ? 1 : -1;
      }
      var order;
      if (column.numeric || column.ordinal) order = x < y ? -1 : x > y ? 1 : 0;
      else order = collator.compare(String(x), String(y));
      return order !== 0 ? sign * order : a.index - b.index;
    };
  }

  // ---- The run's facts -----------------------------------------------------

  function showRunFacts(data) {
    var facts = [
      ['Build', data.build],
      ['Clock', data.clock + (data.frequency ? ', ' + formatCount(data.frequency) + ' ticks per second' : '')],
      ['Run ended', data.date],
      ['Run length', formatSeconds(data.runSeconds)],
      ['Threads', formatCount(data.threads.length)],
      ['Records', formatCount(data.records.length)]
    ];
    var list = document.getElementById('run-facts');
    facts.forEach(function (fact) {
      var term = element('dt', '', fact[0]);
      var value = element('dd', '', fact[1] === undefined || fact[1] === null ? DASH : String(fact[1]));
      value.dataset.fact = fact[0];
      list.appendChild(term);
      list.appendChild(value);
    });
    var threads = data.threads.map(function (thread, index) {
      return threadLabel(data, index) + ' (index ' + thread.index + ', id ' + thread.id + ')';
    });
    document.getElementById('thread-list').textContent = threads.length ? 'Threads: ' + threads.join('; ') : '';
  }

  // ---- Charts ---------------------------------------------------------------

  var CHART_HEIGHT = 150;
  var MARGIN = { left: 44, right: 10, top: 14, bottom: 30 };

  function chartFrame(width, className, label) {
    var svg = svgElement('svg', {
      width: width, height: CHART_HEIGHT, viewBox: '0 0 ' + width + ' ' + CHART_HEIGHT,
      'class': className, role: 'img', 'aria-label': label
    });
    var bottom = CHART_HEIGHT - MARGIN.bottom;
    svg.appendChild(svgElement('line', { x1: MARGIN.left, y1: bottom, x2: width - MARGIN.right, y2: bottom, 'class': 'axis' }));
    svg.appendChild(svgElement('line', { x1: MARGIN.left, y1: MARGIN.top, x2: MARGIN.left, y2: bottom, 'class': 'axis' }));
    return svg;
  }

  function chartBlock(heading, content) {
    var block = element('div', 'chart');
    block.appendChild(element('h3', '', heading));
    block.appendChild(content);
    return block;
  }

  // Bins are logarithmic in duration, so equal widths make a log axis; the
  // counts are drawn on a log scale too, so that one slow call among
  // thousands of quick ones still shows.
  function drawHistogram(histogram) {
    var counts = histogram.counts;
    var edges = histogram.edgesSeconds;
    var width = Math.max(320, Math.min(640, MARGIN.left + MARGIN.right + counts.length * 14));
    var svg = chartFrame(width, 'histogram', 'Call durations');
    var plotWidth = width - MARGIN.left - MARGIN.right;
    var plotHeight = CHART_HEIGHT - MARGIN.top - MARGIN.bottom;
    var bottom = CHART_HEIGHT - MARGIN.bottom;
    var most = 0;
    counts.forEach(function (count) { if (count > most) most = count; });
    var scale = Math.log(1 + most) || 1;
    var binWidth = counts.length ? plotWidth / counts.length : plotWidth;
    counts.forEach(function (count, i) {
      var height = count > 0 ? Math.max(2, plotHeight * Math.log(1 + count) / scale) : 0;
      var bar = svgElement('rect', {
        x: (MARGIN.left + i * binWidth + 0.5).toFixed(1), y: (bottom - height).toFixed(1),
        width: Math.max(1, binWidth - 1).toFixed(1), height: height.toFixed(1), 'class': 'bar'
      });
      bar.setAttribute('data-count', String(count));
      svgTitle(bar, formatCount(count) + (count === 1 ? ' call' : ' calls') + ' from ' +
               formatSeconds(edges[i]) + ' to ' + formatSeconds(edges[i + 1]));
      svg.appendChild(bar);
    });
    svg.appendChild(svgText(MARGIN.left - 4, MARGIN.top + 4, formatCount(most), 'end'));
    svg.appendChild(svgText(MARGIN.left - 4, bottom, '0', 'end'));
    if (edges.length) {
      svg.appendChild(svgText(MARGIN.left, bottom + 14, formatSeconds(edges[0]), 'start'));
      svg.appendChild(svgText(width - MARGIN.right, bottom + 14, formatSeconds(edges[edges.length - 1]), 'end'));
      if (edges.length > 2) {
        var middle = Math.floor(counts.length / 2);
        svg.appendChild(svgText(MARGIN.left + middle * binWidth, bottom + 14, formatSeconds(edges[middle]), 'middle'));
      }
    }
    svg.appendChild(svgText(MARGIN.left + plotWidth / 2, bottom + 27, 'call duration (log scale)', 'middle'));
    return svg;
  }

  // Each bar is the longest call that started in its slice of the run, on a
  // linear scale, so a spike stands out where it happened.
  function drawStrip(strip) {
    var counts = strip.counts;
    var longest = strip.maxSeconds;
    var width = 640;
    var svg = chartFrame(width, 'strip', 'Calls over the run');
    var plotWidth = width - MARGIN.left - MARGIN.right;
    var plotHeight = CHART_HEIGHT - MARGIN.top - MARGIN.bottom;
    var bottom = CHART_HEIGHT - MARGIN.bottom;
    var peak = 0;
    var peakIndex = -1;
    counts.forEach(function (count, i) {
      if (count > 0 && longest[i] > peak) { peak = longest[i]; peakIndex = i; }
    });
    var binWidth = counts.length ? plotWidth / counts.length : plotWidth;
    counts.forEach(function (count, i) {
      if (!(count > 0)) return;
      var height = peak > 0 ? Math.max(1, plotHeight * longest[i] / peak) : 1;
      var from = strip.startSeconds + i * strip.binSeconds;
      var bar = svgElement('rect', {
        x: (MARGIN.left + i * binWidth).toFixed(2), y: (bottom - height).toFixed(1),
        width: Math.max(1, binWidth * 0.9).toFixed(2), height: height.toFixed(1),
        'class': i === peakIndex ? 'bar peak' : 'bar'
      });
      bar.setAttribute('data-count', String(count));
      svgTitle(bar, formatCount(count) + (count === 1 ? ' call' : ' calls') + ' starting from ' +
               formatSeconds(from) + ' to ' + formatSeconds(from + strip.binSeconds) +
               ', longest ' + formatSeconds(longest[i]));
      svg.appendChild(bar);
    });
    var end = strip.startSeconds + counts.length * strip.binSeconds;
    svg.appendChild(svgText(MARGIN.left - 4, MARGIN.top + 4, formatSeconds(peak), 'end'));
    svg.appendChild(svgText(MARGIN.left - 4, bottom, '0', 'end'));
    svg.appendChild(svgText(MARGIN.left, bottom + 14, formatSeconds(strip.startSeconds), 'start'));
    svg.appendChild(svgText(width - MARGIN.right, bottom + 14, formatSeconds(end), 'end'));
    svg.appendChild(svgText(MARGIN.left + plotWidth / 2, bottom + 27, 'time in the run (longest call started in each slice)', 'middle'));
    return svg;
  }

  function windowFigures(record) {
    var table = element('table', 'window-figures');
    [['Calls counted', formatCount(record.calls)],
     ['Samples added', formatCount(record.samples)],
     ['Mean', formatSeconds(record.meanSeconds)],
     ['Min', formatSeconds(record.minSeconds)],
     ['Max', formatSeconds(record.maxSeconds)]].forEach(function (figure) {
      var row = element('tr');
      row.appendChild(element('th', '', figure[0]));
      row.appendChild(element('td', 'number', figure[1]));
      table.appendChild(row);
    });
    return table;
  }

  function buildDetails(record, columnCount) {
    var row = element('tr', 'details');
    var cell = element('td');
    cell.colSpan = columnCount;
    if (record.notes) cell.appendChild(element('p', 'details-notes', 'Notes: ' + record.notes));
    var charts = element('div', 'charts');
    if (record.kind === 'averaged') {
      charts.appendChild(chartBlock('Last window of calls', windowFigures(record)));
    } else {
      charts.appendChild(chartBlock('Call durations',
        record.histogram && record.histogram.counts
          ? drawHistogram(record.histogram)
          : element('p', 'no-chart', 'No durations were kept for this region.')));
      charts.appendChild(chartBlock('Calls over the run',
        record.strip && record.strip.counts
          ? drawStrip(record.strip)
          : element('p', 'no-chart', 'Start times were not kept for this region.')));
    }
    cell.appendChild(charts);
    row.appendChild(cell);
    return row;
  }

  // ---- The table ------------------------------------------------------------

  function buildRow(columns, record, index) {
    var row = element('tr', 'record');
    row.tabIndex = 0;
    row.dataset.index = String(index);
    columns.forEach(function (column) {
      var cell = element('td', column.numeric ? 'number' : column.label ? 'label' : '');
      cell.dataset.column = column.key;
      if (column.share) {
        cell.className = 'number share';
        var bar = element('span', 'share-bar');
        var fill = element('span', 'share-fill');
        var share = isMissing(record.share) ? 0 : Math.max(0, Math.min(1, record.share));
        fill.style.width = (share * 100).toFixed(2) + '%';
        bar.appendChild(fill);
        cell.appendChild(bar);
        cell.appendChild(element('span', 'share-text', column.text(record)));
      } else {
        cell.textContent = column.text(record);
        if (column.label) cell.title = column.text(record);
      }
      row.appendChild(cell);
    });
    return row;
  }

  function start() {
    var data = readData();
    var columns = makeColumns(data);
    showRunFacts(data);

    var entries = data.records.map(function (record, index) {
      return {
        record: record, index: index, row: null, details: null, open: false,
        haystack: (String(record.function) + '\n' + String(record.location)).toLowerCase(), shown: true
      };
    });

    var heads = document.getElementById('column-heads');
    var body = document.getElementById('record-rows');
    var filter = document.getElementById('filter');
    var countText = document.getElementById('record-count');
    var sort = { column: columns[5], direction: 'descending' };

    columns.forEach(function (column) {
      var head = element('th', column.numeric ? 'number' : '');
      head.dataset.column = column.key;
      head.setAttribute('aria-sort', 'none');
      var button = element('button', '', column.title);
      button.type = 'button';
      button.addEventListener('click', function () {
        var direction = column.numeric ? 'descending' : 'ascending';
        if (sort.column === column) direction = sort.direction === 'ascending' ? 'descending' : 'ascending';
        sort = { column: column, direction: direction };
        render();
      });
      head.appendChild(button);
      heads.appendChild(head);
    });

    // Rows are built once; sorting moves them, filtering hides them. The
    // first screenful is built at once and the rest just after the first
    // paint, so that a large run shows quickly.
    var built = 0;
    var FIRST_ROWS = 100;
    var MORE_ROWS = 300;

    function buildRows(count) {
      var fragment = document.createDocumentFragment();
      var end = Math.min(entries.length, built + count);
      for (; built < end; ++built) {
        var entry = entries[built];
        entry.row = buildRow(columns, entry.record, entry.index);
        entry.row.hidden = !entry.shown;
        fragment.appendChild(entry.row);
      }
      body.appendChild(fragment);
    }

    function buildRest() {
      if (built >= entries.length) return;
      buildRows(MORE_ROWS);
      if (built < entries.length) setTimeout(buildRest, 0);
      else finished();
    }

    function allRows() {
      if (built < entries.length) {
        buildRows(entries.length - built);
        finished();
      }
    }

    function render() {
      allRows();
      entries.sort(comparer(sort.column, sort.direction));
      var fragment = document.createDocumentFragment();
      entries.forEach(function (entry) {
        fragment.appendChild(entry.row);
        if (entry.details) fragment.appendChild(entry.details);
      });
      body.appendChild(fragment);
      showSort();
    }

    function showSort() {
      Array.prototype.forEach.call(heads.children, function (head) {
        head.setAttribute('aria-sort', head.dataset.column === sort.column.key ? sort.direction : 'none');
      });
    }

    var done = false;
    function finished() {
      if (done) return;
      done = true;
      document.documentElement.setAttribute('data-ready', 'true');
      if (window.performance && performance.mark) performance.mark('report-complete');
    }

    function applyFilter() {
      allRows();
      var needle = filter.value.toLowerCase();
      var shown = 0;
      entries.forEach(function (entry) {
        entry.shown = needle === '' || entry.haystack.indexOf(needle) !== -1;
        entry.row.hidden = !entry.shown;
        if (entry.details) entry.details.hidden = !(entry.shown && entry.open);
        if (entry.shown) shown += 1;
      });
      countText.textContent = 'Showing ' + formatCount(shown) + ' of ' + formatCount(entries.length) + ' records';
    }

    // Charts are drawn the first time a row is opened.
    function toggle(entry) {
      entry.open = !entry.open;
      if (entry.open && !entry.details) {
        entry.details = buildDetails(entry.record, columns.length);
        entry.row.parentNode.insertBefore(entry.details, entry.row.nextSibling);
      }
      entry.details.hidden = !entry.open;
      entry.row.classList.toggle('open', entry.open);
      entry.row.setAttribute('aria-expanded', entry.open ? 'true' : 'false');
    }

    var byIndex = entries.slice();
    function entryOf(target) {
      var row = target.closest ? target.closest('tr.record') : null;
      return row ? byIndex[Number(row.dataset.index)] : null;
    }
    body.addEventListener('click', function (event) {
      var entry = entryOf(event.target);
      if (entry) toggle(entry);
    });
    body.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      var entry = entryOf(event.target);
      if (entry) { event.preventDefault(); toggle(entry); }
    });
    filter.addEventListener('input', applyFilter);

    entries.sort(comparer(sort.column, sort.direction));
    showSort();
    buildRows(FIRST_ROWS);
    countText.textContent = 'Showing ' + formatCount(entries.length) + ' of ' + formatCount(entries.length) + ' records';
    if (window.performance && performance.mark) performance.mark('report-drawn');
    if (built < entries.length) requestAnimationFrame(function () { setTimeout(buildRest, 0); });
    else finished();
  }

  try {
    start();
  } catch (error) {
    var message = document.getElementById('load-error');
    message.hidden = false;
    message.textContent = 'The report could not be shown: ' + error.message;
    throw error;
  }
})();
