/* The report page: reads the run's data embedded in the page and draws the
 * run's facts, the threads, the table of records and, on demand, each
 * record's charts. Starts once every other script file of the page is read.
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
 *   "columns": [ {"key": "thread", "heading": "Thread", "align": "left"}, ... ]
 *                                          optional: the summary's columns in its order,
 *                                          keyed by record field (report-columns.js)
 *   "columnKinds": {"thread": "ordinal", "totalSeconds": "time", ...}
 *                                          optional: how each column reads and orders
 *                                          ("ordinal", "label", "text", "count", "time",
 *                                          "share"), from the summary's column table
 *   "records": [
 *     { "thread": 0,                       index into threads
 *       "function": "...", "location": "...", "notes": "...",
 *       "kind": "per-call" | "averaged",
 *       "calls": 3,                        calls counted
 *       "samples": 3,                      samples kept/added
 *       "totalSeconds": 0.1, "share": 0.008,   share of the run, 0..1
 *       "selfSeconds": 0.05, "selfShare": 0.004, "openCalls": 0     optional
 *       "meanSeconds": .., "minSeconds": .., "medianSeconds": .., "p95Seconds": .., "maxSeconds": ..,
 *                                          median and p95 are null for averaged records
 *       "histogram": { "edgesSeconds": [e0, ..., eN], "counts": [c0, ..., cN-1] },
 *                                          per-call only, else null; logarithmic bins
 *       "strip": { "startSeconds": 0, "binSeconds": 0.05, "counts": [...], "maxSeconds": [...] }
 *                                          per-call only: the calls whose start falls in each
 *                                          bin of run time, their number and their longest
 *                                          duration (null where the count is 0); null when
 *                                          start times were not kept
 *     } ],
 *   "trees": [ {"thread": 0, "cutAtDepth": 0, "nodes": [ {"record": <index into records>,
 *               "parent": -1 | <node index>, "calls": n, "totalSeconds": x, "selfSeconds": y,
 *               "depth": d}, ...in preorder ] } ]      optional: each thread's call tree
 *   "frames": {...}                        optional: the frame sets (report-frames-data.js)
 * }
 * or the compact form that report-data.js reads, the one the profiler writes.
 */

function showRunFacts(data) {
  var facts = [
    ['Build', data.build],
    ['Clock', data.clock + (data.frequency ? ', ' + countText(data.frequency) + ' ticks per second' : '')],
    ['Run ended', data.date],
    ['Run length', durationText(data.runSeconds)],
    ['Threads', countText(data.threads.length)],
    ['Records', countText(data.records.length)]
  ];
  var list = document.getElementById('run-facts');
  facts.forEach(function (fact) {
    var term = element('dt', '', fact[0]);
    var value = element('dd', '', fact[1] === undefined || fact[1] === null ? DASH : String(fact[1]));
    value.dataset.fact = fact[0];
    list.appendChild(term);
    list.appendChild(value);
  });
}

function startReport() {
  var data = readData();
  showRunFacts(data);
  showThreads(data);
  var columns = makeColumns(data);
  var byTotal = columns.filter(function (c) { return c.field === 'totalSeconds'; })[0] || columns[0];
  var state = createTableState(data.records, columns, byTotal);
  var filter = document.getElementById('filter');
  var view = createTableView(state, {
    scroller: document.getElementById('table-view'),
    head: document.getElementById('records').tHead,
    heads: document.getElementById('column-heads'),
    columns: document.getElementById('record-columns'),
    body: document.getElementById('record-rows'),
    count: document.getElementById('record-count'),
    filter: filter,
    data: data
  });
  showCallTrees(data, function (record) { revealRecord(view, record); });
  showFrameCharts(data, function (record) { revealRecord(view, record); });
  filter.addEventListener('input', function () {
    filterByText(state, filter.value);
    drawTable(view);
  });
  sortRecords(state);
  drawTable(view);
  if (window.performance && performance.mark) performance.mark('report-drawn');
  document.documentElement.setAttribute('data-ready', 'true');
  return view;
}

try {
  startReport();
} catch (error) {
  var message = document.getElementById('load-error');
  message.hidden = false;
  message.textContent = 'The report could not be shown: ' + error.message;
  throw error;
}
