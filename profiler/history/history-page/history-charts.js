/* A record's chart over the history: its figure at each commit with the
 * interval of its runs' mean, its levels between change points as steps,
 * and each change point marked with its commit. Durations on a linear axis
 * from the lowest to the highest end shown. */

var HISTORY_CHART = { height: 170, left: 64, right: 12, top: 16, bottom: 34, step: 16, least: 360, most: 1100 };

function historyScale(record) {
  var low = Infinity;
  var high = -Infinity;
  function take(value) {
    if (value === null || value === undefined || !isFinite(value)) return;
    if (value < low) low = value;
    if (value > high) high = value;
  }
  record.figures.forEach(take);
  record.levels.forEach(take);
  record.figure_intervals.forEach(function (pair) { if (pair) { take(pair[0]); take(pair[1]); } });
  if (low === Infinity) return null;
  if (high === low) { low = low * 0.95; high = high * 1.05; }
  var pad = (high - low) * 0.06;
  return { low: Math.max(0, low - pad), high: high + pad };
}

function drawHistoryChart(record, commits) {
  var count = commits.length;
  var width = Math.max(HISTORY_CHART.least,
                       Math.min(HISTORY_CHART.most, HISTORY_CHART.left + HISTORY_CHART.right + count * HISTORY_CHART.step));
  var height = HISTORY_CHART.height;
  var svg = svgElement('svg', {
    width: width, height: height, viewBox: '0 0 ' + width + ' ' + height, 'class': 'history-chart', role: 'img',
    'aria-label': 'Figure per commit of ' + record['function']
  });
  var left = HISTORY_CHART.left;
  var right = width - HISTORY_CHART.right;
  var top = HISTORY_CHART.top;
  var bottom = height - HISTORY_CHART.bottom;
  svg.appendChild(svgElement('line', { x1: left, y1: bottom, x2: right, y2: bottom, 'class': 'axis' }));
  svg.appendChild(svgElement('line', { x1: left, y1: top, x2: left, y2: bottom, 'class': 'axis' }));
  var scale = historyScale(record);
  if (!scale) {
    svg.appendChild(svgText(left + 8, top + 14, 'No figure at any commit'));
    return svg;
  }
  var slot = (right - left) / Math.max(count, 1);
  function x(commit) { return left + slot * (commit + 0.5); }
  function y(seconds) { return bottom - (seconds - scale.low) / (scale.high - scale.low) * (bottom - top); }
  svg.appendChild(svgText(left - 4, top + 4, durationText(scale.high), 'end'));
  svg.appendChild(svgText(left - 4, bottom, durationText(scale.low), 'end'));
  svg.appendChild(svgText(x(0), bottom + 14, commits[0], 'start'));
  if (count > 1) svg.appendChild(svgText(x(count - 1), bottom + 14, commits[count - 1], 'end'));
  svg.appendChild(svgText(left + (right - left) / 2, bottom + 28, 'commit', 'middle'));

  var outliers = {};
  (record.outliers || []).forEach(function (name) { outliers[name] = true; });
  record.figures.forEach(function (seconds, commit) {
    if (seconds === null) return;
    var pair = record.figure_intervals[commit];
    if (pair && pair[1] > pair[0]) {
      svg.appendChild(svgElement('line', {
        x1: x(commit).toFixed(1), x2: x(commit).toFixed(1), y1: y(pair[0]).toFixed(1), y2: y(pair[1]).toFixed(1),
        'class': 'interval'
      }));
    }
    var dot = svgElement('circle', {
      cx: x(commit).toFixed(1), cy: y(seconds).toFixed(1), r: 3,
      'class': 'commit-figure' + (outliers[commits[commit]] ? ' outlier' : '')
    });
    dot.setAttribute('data-commit', commits[commit]);
    var runs = record.runs[commit] || [];
    svgTitle(dot, commits[commit] + ': ' + durationText(seconds) +
             (pair ? ' [' + durationText(pair[0]) + ', ' + durationText(pair[1]) + ']' : '') +
             ', ' + countText(runs.length) + (runs.length === 1 ? ' run' : ' runs'));
    svg.appendChild(dot);
  });

  // The levels as steps: level by level, joined where one follows another.
  var path = '';
  var previous = null;
  record.levels.forEach(function (seconds, commit) {
    if (seconds === null) return;
    var from = x(commit) - slot / 2;
    var to = x(commit) + slot / 2;
    if (previous === null) path += 'M' + from.toFixed(1) + ' ' + y(seconds).toFixed(1);
    else path += 'L' + from.toFixed(1) + ' ' + y(seconds).toFixed(1);
    path += 'L' + to.toFixed(1) + ' ' + y(seconds).toFixed(1);
    previous = seconds;
  });
  if (path) svg.appendChild(svgElement('path', { d: path, 'class': 'level-steps' }));

  var marks = record.changes.slice();
  if (record.unsure) marks.push(Object.assign({ verdict: 'unsure' }, record.unsure));
  marks.forEach(function (change) {
    var commit = commits.indexOf(change.commit);
    if (commit < 0) return;
    var at = x(commit) - slot / 2;
    var mark = svgElement('line', {
      x1: at.toFixed(1), x2: at.toFixed(1), y1: top, y2: bottom, 'class': 'change-mark ' + change.verdict
    });
    mark.setAttribute('data-commit', change.commit);
    var percent = (change.change_percent >= 0 ? '+' : '') + change.change_percent.toFixed(1) + ' %';
    svgTitle(mark, change.verdict + ' at ' + change.commit + ': ' + durationText(change.before) + ' to ' +
             durationText(change.after) + ' (' + percent + ')');
    svg.appendChild(mark);
    var label = svgText(at + 3, top + 10, change.commit + ' ' + percent, at > (left + right) / 2 ? 'end' : 'start');
    if (at > (left + right) / 2) label.setAttribute('x', (at - 3).toFixed(1));
    label.setAttribute('class', 'change-label');
    svg.appendChild(label);
  });
  return svg;
}
