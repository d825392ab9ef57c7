/* The record table's state, apart from its drawing: the sort, the filter,
 * which records are shown in which order, and which are open. Records are
 * known by their index in the data. */

var collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

function isMissing(value) {
  return value === null || value === undefined || (typeof value === 'number' && isNaN(value));
}

function createTableState(records, columns, sortColumn) {
  return {
    records: records, columns: columns,
    sort: { column: sortColumn, direction: sortColumn.firstDirection },
    needle: '', haystacks: null,
    order: null,   // every record, sorted
    shown: null,   // the sorted records that the filter lets through
    open: new Set()
  };
}

// One number per record to sort a column by, made the first time it is
// sorted: texts by their rank in the collator's order, NaN where missing.
function sortKeys(state, column) {
  state.keys = state.keys || {};
  if (state.keys[column.key]) return state.keys[column.key];
  var records = state.records;
  var keys = new Float64Array(records.length);
  if (column.numeric || column.kind === 'ordinal') {
    for (var i = 0; i < records.length; ++i) {
      var value = records[i][column.field];
      keys[i] = isMissing(value) ? NaN : Number(value);
    }
  } else {
    var texts = records.map(function (r) { return isMissing(r[column.field]) ? null : String(r[column.field]); });
    var present = [];
    texts.forEach(function (text, index) { if (text === null) keys[index] = NaN; else present.push(index); });
    present.sort(function (a, b) { return collator.compare(texts[a], texts[b]); });
    var rank = 0;
    present.forEach(function (index, at) {
      if (at > 0 && collator.compare(texts[present[at - 1]], texts[index]) !== 0) rank += 1;
      keys[index] = rank;
    });
  }
  state.keys[column.key] = keys;
  return keys;
}

// Missing values go last whichever way the column is sorted; ties keep the
// order the data came in.
function sortRecords(state) {
  var keys = sortKeys(state, state.sort.column);
  var sign = state.sort.direction === 'ascending' ? 1 : -1;
  var order = new Array(state.records.length);
  for (var i = 0; i < order.length; ++i) order[i] = i;
  order.sort(function (a, b) {
    var x = keys[a];
    var y = keys[b];
    var xMissing = x !== x;
    var yMissing = y !== y;
    if (xMissing || yMissing) {
      if (xMissing && yMissing) return a - b;
      return xMissing ? 1 : -1;
    }
    return x < y ? -sign : x > y ? sign : a - b;
  });
  state.order = order;
  filterRecords(state);
}

function filterRecords(state) {
  var needle = state.needle;
  if (needle === '') {
    state.shown = state.order;
    return;
  }
  if (!state.haystacks) {
    state.haystacks = state.records.map(function (r) {
      return (String(r['function']) + '\n' + String(r.location)).toLowerCase();
    });
  }
  var haystacks = state.haystacks;
  state.shown = state.order.filter(function (index) { return haystacks[index].indexOf(needle) !== -1; });
}

// A click on a column's heading: its first direction, or the other one
// when it is sorted already.
function sortByColumn(state, column) {
  var direction = column.firstDirection;
  if (state.sort.column === column) direction = state.sort.direction === 'ascending' ? 'descending' : 'ascending';
  state.sort = { column: column, direction: direction };
  sortRecords(state);
}

function filterByText(state, text) {
  state.needle = text.toLowerCase();
  filterRecords(state);
}

function toggleRecord(state, index) {
  if (state.open.has(index)) state.open.delete(index);
  else state.open.add(index);
  return state.open.has(index);
}
