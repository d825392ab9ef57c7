/* The record table as drawn: only the rows in view (and a few around them)
 * are in the document, between two spacers that stand for the rest, so a
 * run of 100,000 records draws as quickly as one of a hundred. Every row is
 * one height; an open record's details row is measured once drawn. */

var ROW_ESTIMATE = 25;       // pixels, until a row is measured
var DETAILS_ESTIMATE = 210;
var ROWS_AROUND = 12;        // drawn beyond the view on each side
// The least width of a column of each kind but labels, in ems of the table.
var COLUMN_EM = { ordinal: 5, text: 5.5, count: 6, time: 5.2, share: 9 };

function createTableView(state, parts) {
  var view = {
    state: state, parts: parts, rowHeight: ROW_ESTIMATE,
    rows: new Map(),            // record index: its row, while drawn or open
    details: new Map(),         // record index: its details row, once opened
    detailsHeight: new Map(),
    position: null, found: -1
  };
  drawHeads(view);
  parts.scroller.addEventListener('scroll', function () { drawTable(view); });
  window.addEventListener('resize', function () { drawTable(view); });
  parts.body.addEventListener('click', function (event) {
    var index = recordIndexOf(event.target);
    if (index !== null) toggleDetails(view, index);
  });
  parts.body.addEventListener('keydown', function (event) {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    var index = recordIndexOf(event.target);
    if (index !== null) { event.preventDefault(); toggleDetails(view, index); }
  });
  return view;
}

function recordIndexOf(target) {
  var row = target.closest ? target.closest('tr.record') : null;
  return row ? Number(row.dataset.index) : null;
}

// The texts of a column that are widest: its cells all take one width, as
// the rows are drawn only near the view, so it is found from the data. A
// count's widest text is its largest; a duration's, the largest, the least
// and the smallest in magnitude, or a three-digit one in milliseconds; a
// share's, likewise. Labels keep their fixed width and show whole on
// pointing.
function widestTexts(records, data, column) {
  var field = column.field;
  if (column.kind === 'ordinal') {
    return data.threads.map(function (thread, i) { return column.text({ thread: i }); });
  }
  if (column.kind === 'text') {
    var kinds = {};
    records.forEach(function (r) { kinds[column.text(r)] = true; });
    return Object.keys(kinds);
  }
  var most = null;
  var least = null;
  var nearest = null;
  records.forEach(function (r) {
    var value = r[field];
    if (typeof value !== 'number' || !isFinite(value)) return;
    if (most === null || value > most[field]) most = r;
    if (least === null || value < least[field]) least = r;
    if (value !== 0 && (nearest === null || Math.abs(value) < Math.abs(nearest[field]))) nearest = r;
  });
  var texts = [DASH, 'nan', '-inf'];
  [most, least, nearest].forEach(function (r) { if (r) texts.push(column.text(r)); });
  if (column.kind === 'time') texts.push('-888 ms');
  if (column.kind === 'share') texts.push('-88.88 %');
  return texts;
}

// Pixels the widest of a column's texts take in its cells' font, with the
// cell's padding and, for a share, its bar.
function columnWidth(view, column, measure) {
  var texts = widestTexts(view.state.records, view.parts.data, column);
  var widest = 0;
  texts.forEach(function (text) { widest = Math.max(widest, measure.cell(text)); });
  widest = Math.max(widest, measure.head(column.heading + ' \u25BC'));
  var shareBar = column.share ? 44 + 2 + 6 : 0;
  // A little over the measure: the cells' digits are tabular, the canvas's
  // may not be.
  return Math.ceil(widest * 1.04 + shareBar + 12 + 2);
}

// Measures texts as the table's cells and headings draw them.
function textMeasure(table) {
  var canvas = document.createElement('canvas');
  var context = canvas.getContext('2d');
  // From its parts: not every browser gives the shorthand of a computed font.
  var style = window.getComputedStyle(table);
  var cellFont = style.fontStyle + ' ' + style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
  var headFont = style.fontStyle + ' 600 ' + style.fontSize + ' ' + style.fontFamily;
  function measure(font) {
    return function (text) {
      if (!context) return text.length * 9;
      context.font = font;
      return context.measureText(text).width;
    };
  }
  return { cell: measure(cellFont), head: measure(headFont), fontSize: parseFloat(style.fontSize) || 13 };
}

function drawHeads(view) {
  var state = view.state;
  var heads = view.parts.heads;
  var columns = view.parts.columns;
  var measure = textMeasure(columns.closest ? columns.closest('table') || columns : columns);
  state.columns.forEach(function (column) {
    var col = element('col', 'col-' + column.kind);
    col.dataset.column = column.key;
    columns.appendChild(col);
    // Numbers, kinds and thread names are never cut: their column takes
    // the width of its widest text, and at least its kind's.
    if (!column.label) {
      var least = (COLUMN_EM[column.kind] || 0) * measure.fontSize;
      col.style.width = Math.max(least, columnWidth(view, column, measure)) + 'px';
    }
    var head = element('th', columnClass(column));
    head.dataset.column = column.key;
    var button = element('button', '', column.heading);
    button.type = 'button';
    button.addEventListener('click', function () {
      sortByColumn(state, column);
      drawTable(view);
    });
    head.appendChild(button);
    heads.appendChild(head);
  });
}

function columnClass(column) {
  return (column.right ? 'number' : '') + (column.label ? ' label label-' + column.key : '');
}

function showSort(view) {
  var sort = view.state.sort;
  Array.prototype.forEach.call(view.parts.heads.children, function (head) {
    head.setAttribute('aria-sort', head.dataset.column === sort.column.key ? sort.direction : 'none');
  });
}

function buildRow(view, index) {
  var record = view.state.records[index];
  var row = element('tr', 'record');
  row.tabIndex = 0;
  row.dataset.index = String(index);
  view.state.columns.forEach(function (column) {
    var cell = element('td', columnClass(column));
    cell.dataset.column = column.key;
    var text = column.text(record);
    if (column.share) {
      cell.className += ' share';
      var bar = element('span', 'share-bar');
      var fill = element('span', 'share-fill');
      var share = isMissing(record[column.field]) ? 0 : Math.max(0, Math.min(1, record[column.field]));
      fill.style.width = (share * 100).toFixed(2) + '%';
      bar.appendChild(fill);
      cell.appendChild(bar);
      cell.appendChild(element('span', 'share-text', text));
    } else {
      cell.textContent = text;
      if (column.label || column.kind === 'ordinal') cell.title = text;
    }
    row.appendChild(cell);
  });
  return row;
}

function rowOf(view, index) {
  var row = view.rows.get(index);
  if (!row) {
    row = buildRow(view, index);
    view.rows.set(index, row);
  }
  var open = view.state.open.has(index);
  row.classList.toggle('open', open);
  row.classList.toggle('found', index === view.found);
  row.setAttribute('aria-expanded', open ? 'true' : 'false');
  return row;
}

function detailsOf(view, index) {
  var details = view.details.get(index);
  if (!details) {
    details = element('tr', 'details');
    var cell = element('td');
    cell.colSpan = view.state.columns.length;
    cell.appendChild(recordDetails(view.state.records[index]));
    details.appendChild(cell);
    view.details.set(index, details);
  }
  return details;
}

// The shown records' positions, and the open ones among them in order.
function layout(view) {
  var state = view.state;
  if (view.position === null || view.positionOf !== state.shown) {
    view.position = new Int32Array(state.records.length).fill(-1);
    for (var p = 0; p < state.shown.length; ++p) view.position[state.shown[p]] = p;
    view.positionOf = state.shown;
  }
  var opens = [];
  state.open.forEach(function (index) {
    var at = view.position[index];
    if (at >= 0) opens.push({ at: at, index: index, height: view.detailsHeight.get(index) || DETAILS_ESTIMATE });
  });
  opens.sort(function (a, b) { return a.at - b.at; });
  return opens;
}

// Pixels from the first row's top to the top of the row at a position.
function topOf(view, opens, position) {
  var top = position * view.rowHeight;
  for (var i = 0; i < opens.length && opens[i].at < position; ++i) top += opens[i].height;
  return top;
}

// The position whose row (or details) is at a height.
function positionAt(view, opens, y) {
  var extra = 0;
  var H = view.rowHeight;
  for (var i = 0; i < opens.length; ++i) {
    var rowTop = opens[i].at * H + extra;
    if (y < rowTop + H) break;
    if (y < rowTop + H + opens[i].height) return opens[i].at;
    extra += opens[i].height;
  }
  return Math.floor(Math.max(0, y - extra) / H);
}

function spacer(columnCount, height) {
  var row = element('tr', 'spacer');
  var cell = element('td');
  cell.colSpan = columnCount;
  cell.style.height = height + 'px';
  row.appendChild(cell);
  return row;
}

function drawTable(view, measured) {
  var state = view.state;
  var parts = view.parts;
  var shown = state.shown;
  var opens = layout(view);
  var scroller = parts.scroller;
  var headHeight = parts.head.offsetHeight;
  var viewTop = Math.max(0, scroller.scrollTop - headHeight);
  var viewHeight = Math.max(scroller.clientHeight, window.innerHeight);
  var first = Math.max(0, positionAt(view, opens, viewTop) - ROWS_AROUND);
  var last = Math.min(shown.length - 1, positionAt(view, opens, viewTop + viewHeight) + ROWS_AROUND);
  var total = topOf(view, opens, shown.length);

  // A focused row keeps the focus when it is drawn again.
  var focused = parts.body.contains(document.activeElement) ? document.activeElement : null;
  var fragment = document.createDocumentFragment();
  var columnCount = state.columns.length;
  fragment.appendChild(spacer(columnCount, topOf(view, opens, first)));
  var drawn = new Map();
  for (var p = first; p <= last; ++p) {
    var index = shown[p];
    var row = rowOf(view, index);
    drawn.set(index, row);
    fragment.appendChild(row);
    if (state.open.has(index)) fragment.appendChild(detailsOf(view, index));
  }
  fragment.appendChild(spacer(columnCount, Math.max(0, total - topOf(view, opens, last + 1))));
  parts.body.textContent = '';
  parts.body.appendChild(fragment);
  if (focused && parts.body.contains(focused)) focused.focus({ preventScroll: true });
  // Rows no longer drawn are let go, but for the open ones.
  view.rows.forEach(function (row, index) { if (!drawn.has(index) && !state.open.has(index)) view.rows.delete(index); });

  showSort(view);
  parts.count.textContent = 'Showing ' + countText(shown.length) + ' of ' + countText(state.records.length) + ' records';
  if (!measured && measure(view, drawn)) drawTable(view, true);
}

// Takes the drawn rows' heights; true when they differ from what the
// spacers were made with.
function measure(view, drawn) {
  var changed = false;
  var anyRow = drawn.values().next().value;
  if (anyRow && anyRow.offsetHeight > 0 && Math.abs(anyRow.offsetHeight - view.rowHeight) > 0.5) {
    view.rowHeight = anyRow.offsetHeight;
    changed = true;
  }
  view.state.open.forEach(function (index) {
    var details = view.details.get(index);
    if (!drawn.has(index) || !details || !details.offsetHeight) return;
    if (view.detailsHeight.get(index) !== details.offsetHeight) {
      view.detailsHeight.set(index, details.offsetHeight);
      changed = true;
    }
  });
  return changed;
}

// Charts are drawn the first time a row is opened.
function toggleDetails(view, index) {
  toggleRecord(view.state, index);
  drawTable(view);
}

// Brings a record's row into view and marks it, clearing a filter that
// hides it.
function revealRecord(view, index) {
  var state = view.state;
  if (view.position === null || view.positionOf !== state.shown) layout(view);
  if (view.position[index] < 0) {
    filterByText(state, '');
    view.parts.filter.value = '';
    // Drawn once at full length first, so that the view can scroll there.
    drawTable(view);
  }
  var opens = layout(view);
  var top = topOf(view, opens, view.position[index]);
  var scroller = view.parts.scroller;
  scroller.scrollTop = Math.max(0, top + view.parts.head.offsetHeight - scroller.clientHeight / 3);
  view.found = index;
  drawTable(view);
  var row = view.rows.get(index);
  if (row) {
    row.scrollIntoView({ block: 'nearest' });
    row.focus({ preventScroll: true });
  }
  return row;
}
