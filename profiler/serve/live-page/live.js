/* The live page: the report page's facts, threads, table, call trees and
 * frame charts, drawn from the first update and kept up with every later
 * one. The table keeps its sort, its filter and its open rows; the trees
 * keep which threads are open. */

// The run's facts while it runs.
function showLiveFacts(data, update) {
  var list = document.getElementById('run-facts');
  list.textContent = '';
  [['Build', data.build],
   ['Clock', data.clock + (data.frequency ? ', ' + countText(data.frequency) + ' ticks per second' : '')],
   ['Running for', durationText(data.runSeconds)],
   ['Threads', countText(data.threads.length)],
   ['Records', countText(data.records.length)],
   ['Update', countText(update)]].forEach(function (fact) {
    list.appendChild(element('dt', '', fact[0]));
    var value = list.appendChild(element('dd', '', fact[1] === undefined || fact[1] === null ? DASH : String(fact[1])));
    value.dataset.fact = fact[0];
  });
}

function showLiveThreads(data) {
  document.getElementById('thread-list').tBodies[0].textContent = '';
  showThreads(data);
}

function recordKey(record) {
  return record.thread + '\n' + record['function'] + '\n' + record.location;
}

// Newer records in the table: the sort and the filter stay, and so do the
// open rows, found again by their thread and labels.
function replaceTableRecords(view, records) {
  var state = view.state;
  var openKeys = new Set();
  state.open.forEach(function (index) { openKeys.add(recordKey(state.records[index])); });
  state.records = records;
  state.keys = null;
  state.haystacks = null;
  state.open = new Set();
  records.forEach(function (record, index) { if (openKeys.has(recordKey(record))) state.open.add(index); });
  view.rows = new Map();
  view.details = new Map();
  view.detailsHeight = new Map();
  view.position = null;
  view.found = -1;
  sortRecords(state);
  drawTable(view);
}

function createLiveTable(live) {
  var data = live.data;
  var columns = makeColumns(data);
  columns.push(makeColumn(data, 'lastCallSeconds', 'Last call', 'right', 'time'));
  var byTotal = columns.filter(function (c) { return c.field === 'totalSeconds'; })[0] || columns[0];
  var state = createTableState(data.records, columns, byTotal);
  var filter = document.getElementById('filter');
  var view = createTableView(state, {
    scroller: document.getElementById('table-view'), head: document.getElementById('records').tHead,
    heads: document.getElementById('column-heads'), columns: document.getElementById('record-columns'),
    body: document.getElementById('record-rows'), count: document.getElementById('record-count'),
    filter: filter, data: data
  });
  filter.addEventListener('input', function () {
    filterByText(state, filter.value);
    drawTable(view);
  });
  sortRecords(state);
  drawTable(view);
  return view;
}

// Each thread's tree drawn again from the newer run, the open ones open.
function updateCallTrees(live, onPick) {
  var section = document.getElementById('call-trees');
  var open = new Set();
  Array.prototype.forEach.call(section.querySelectorAll('details.call-tree'), function (block) {
    if (block.open) open.add(block.dataset.thread);
    section.removeChild(block);
  });
  showCallTrees(live.data, onPick);
  Array.prototype.forEach.call(section.querySelectorAll('details.call-tree'), function (block) {
    if (live.drawnTrees && !open.has(block.dataset.thread)) block.open = false;
    else if (open.has(block.dataset.thread)) block.open = true;
  });
  live.drawnTrees = true;
}

function drawLive(live, snapshot) {
  var data = liveData(snapshot.run);
  // One data object for the page's life: the columns' texts read its threads.
  if (live.data) {
    Object.keys(data).forEach(function (key) { live.data[key] = data[key]; });
  } else {
    live.data = data;
  }
  var pick = function (record) { revealRecord(live.view, record); };
  showLiveFacts(live.data, snapshot.update);
  showLiveThreads(live.data);
  if (live.view) replaceTableRecords(live.view, live.data.records);
  else live.view = createLiveTable(live);
  updateFrameCharts(live, pick);
  updateCallTrees(live, pick);
  document.documentElement.setAttribute('data-update', String(snapshot.update));
  document.documentElement.setAttribute('data-ready', 'true');
}

function startLive() {
  var live = { state: 'connecting', paused: false, newest: null, data: null, view: null, frameCharts: {} };
  showLiveState(live, 'connecting');
  followRun(live, function (snapshot) {
    try {
      drawLive(live, snapshot);
    } catch (error) {
      var message = document.getElementById('load-error');
      message.hidden = false;
      message.textContent = 'The update could not be shown: ' + error.message;
    }
  });
}

startLive();
