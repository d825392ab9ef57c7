/* The record table's columns. Their order, headings and kinds come from the
 * data's "columns" and "columnKinds" (the summary's own column table) when it
 * has them, so that a column the summary gains shows here as it is; data
 * without them (the keyed form, written by hand) uses the fields below. */

// Record field of data that names no kinds: the column's key in the page,
// its heading, and its kind ("ordinal" thread index, "label", "text",
// "count", "time", "share").
var RECORD_FIELDS = {
  thread: ['thread', 'Thread', 'ordinal'],
  'function': ['function', 'Function', 'label'],
  location: ['location', 'Location', 'label'],
  kind: ['kind', 'Kind', 'text'],
  calls: ['calls', 'Calls', 'count'],
  samples: ['samples', 'Samples', 'count'],
  totalSeconds: ['total', 'Total', 'time'],
  share: ['share', 'Share', 'share'],
  selfSeconds: ['self', 'Self', 'time'],
  selfShare: ['selfShare', 'Self share', 'share'],
  meanSeconds: ['mean', 'Mean', 'time'],
  minSeconds: ['min', 'Min', 'time'],
  medianSeconds: ['median', 'Median', 'time'],
  p95Seconds: ['p95', '95th', 'time'],
  maxSeconds: ['max', 'Max', 'time']
};

// The summary's columns, for data that does not list them; the self columns
// only where the records carry self time.
var SUMMARY_FIELDS = ['thread', 'function', 'location', 'kind', 'calls', 'samples', 'totalSeconds', 'share',
                      'selfSeconds', 'selfShare', 'meanSeconds', 'minSeconds', 'medianSeconds', 'p95Seconds',
                      'maxSeconds'];
var SELF_FIELDS = { selfSeconds: true, selfShare: true };

function threadLabel(data, index) {
  var thread = data.threads[index];
  if (thread && thread.name) return thread.name;
  return 'thread ' + index;
}

// A column of the data's own kinds is keyed in the page as the field less
// its "Seconds", as those of RECORD_FIELDS are.
function makeColumn(data, field, heading, align, givenKind) {
  var known = RECORD_FIELDS[field] || [field.replace(/Seconds$/, ''), field, givenKind];
  var kind = givenKind || known[2];
  var column = {
    key: known[0], field: field, heading: heading || known[1], kind: kind,
    numeric: kind === 'count' || kind === 'time' || kind === 'share',
    label: kind === 'label', share: kind === 'share'
  };
  column.right = align ? align === 'right' : column.numeric;
  column.firstDirection = column.numeric ? 'descending' : 'ascending';
  column.text = kind === 'ordinal' ? function (r) { return threadLabel(data, r.thread); }
    : kind === 'count' ? function (r) { return countText(r[field]); }
    : kind === 'time' ? function (r) { return durationText(r[field]); }
    : kind === 'share' ? function (r) { return shareText(r[field]); }
    : function (r) { return r[field] === undefined || r[field] === null ? DASH : String(r[field]); };
  return column;
}

function makeColumns(data) {
  if (Array.isArray(data.columns) && data.columns.length) {
    var kinds = data.columnKinds || {};
    return data.columns.filter(function (c) { return kinds.hasOwnProperty(c.key) || RECORD_FIELDS.hasOwnProperty(c.key); })
      .map(function (c) { return makeColumn(data, c.key, c.heading, c.align, kinds[c.key]); });
  }
  var hasSelf = data.records.some(function (r) { return r.selfSeconds !== undefined; });
  return SUMMARY_FIELDS.filter(function (field) { return hasSelf || !SELF_FIELDS[field]; })
    .map(function (field) { return makeColumn(data, field); });
}
