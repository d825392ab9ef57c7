/* The history page: reads the history's JSON embedded in the page (the
 * JSON that `code-profiler history --format json` writes, every "<" written
 * as \u003c) and shows a chart a record, the changed records first, drawn as
 * they come into view; the filter keeps the records whose thread, function
 * or location holds its text, and "changed only" those with a change point.
 */

function readHistory() {
  return JSON.parse(document.getElementById('profile-data').textContent);
}

function showHistoryFacts(data) {
  var runs = data.runs.reduce(function (sum, r) { return sum + r; }, 0);
  var facts = [
    ['Commits', countText(data.commits.length) + (data.commits.length ? ': ' + data.commits[0] + ' to ' +
                                                  data.commits[data.commits.length - 1] : '')],
    ['Order', data.order],
    ['Runs', countText(runs)],
    ['Records', countText(data.records.length) + ', ' + countText(data.judged) + ' judged'],
    ['Rules', 'threshold ' + data.threshold_percent + ' %, confidence ' + (100 * data.confidence) + ' %; ' + data.method],
    ['Gate', data.gate_fails ? 'a slower change point from ' + data.gate_from
                             : 'no slower change point' + (data.gate_from ? ' from ' + data.gate_from : '')]
  ];
  var list = document.getElementById('run-facts');
  facts.forEach(function (fact) {
    list.appendChild(element('dt', '', fact[0]));
    var value = element('dd', '', fact[1]);
    value.dataset.fact = fact[0];
    list.appendChild(value);
  });
}

function recordTitle(record) {
  return record['function'] + (record.location ? '  ' + record.location : '') + (record.thread ? '  (' + record.thread + ')' : '');
}

function recordFacts(record) {
  var parts = [record.kind + ', by the ' + record.figure + ' of each run'];
  if (record.resolution) parts.push('at the clock\'s resolution: ' + record.resolution);
  record.changes.forEach(function (change) {
    parts.push(change.verdict + ' at ' + change.commit + ': ' + durationText(change.before) + ' to ' +
               durationText(change.after) + ' (' + (change.change_percent >= 0 ? '+' : '') +
               change.change_percent.toFixed(1) + ' %)');
  });
  if (record.unsure) {
    parts.push('unsure at ' + record.unsure.commit + ': ' + durationText(record.unsure.before) + ' to ' +
               durationText(record.unsure.after) + ', the runs cannot tell');
  }
  record.presence.forEach(function (told) { parts.push(told.event + ' at ' + told.commit); });
  record.outliers.forEach(function (name) { parts.push('out of line at ' + name); });
  return parts.join('; ');
}

function startHistory() {
  var data = readHistory();
  showHistoryFacts(data);
  var box = document.getElementById('history-records');
  var items = data.records.map(function (record, index) {
    var item = element('section', 'history-record');
    item.dataset.record = String(index);
    item.dataset.verdict = record.verdict;
    var heading = element('h3', '', recordTitle(record));
    heading.appendChild(element('span', 'verdict ' + record.verdict.replace(/ /g, '-'), record.verdict));
    item.appendChild(heading);
    item.appendChild(element('p', 'record-facts', recordFacts(record)));
    var slot = element('div', 'chart-slot');
    item.appendChild(slot);
    box.appendChild(item);
    return { record: record, item: item, slot: slot, drawn: false,
             text: (record.thread + '\n' + record['function'] + '\n' + record.location).toLowerCase() };
  });
  function draw(entry) {
    if (entry.drawn) return;
    entry.drawn = true;
    entry.slot.appendChild(drawHistoryChart(entry.record, data.commits));
  }
  var observer = null;
  if (window.IntersectionObserver) {
    observer = new IntersectionObserver(function (seen) {
      seen.forEach(function (sight) {
        if (!sight.isIntersecting) return;
        draw(items[Number(sight.target.parentNode.dataset.record)]);
        observer.unobserve(sight.target);
      });
    }, { rootMargin: '400px 0px' });
    items.forEach(function (entry) { observer.observe(entry.slot); });
  } else {
    items.forEach(draw);
  }
  var filter = document.getElementById('filter');
  var changedOnly = document.getElementById('changed-only');
  var count = document.getElementById('record-count');
  function applyFilter() {
    var text = filter.value.toLowerCase();
    var shown = 0;
    items.forEach(function (entry) {
      var changed = entry.record.changes.some(function (c) { return c.verdict === 'slower' || c.verdict === 'faster'; });
      var keep = entry.text.indexOf(text) >= 0 && (!changedOnly.checked || changed);
      entry.item.hidden = !keep;
      if (keep) shown += 1;
    });
    count.textContent = countText(shown) + ' of ' + countText(items.length) + ' records';
  }
  filter.addEventListener('input', applyFilter);
  changedOnly.addEventListener('change', applyFilter);
  applyFilter();
  document.documentElement.setAttribute('data-ready', 'true');
}

try {
  startHistory();
} catch (error) {
  var message = document.getElementById('load-error');
  message.hidden = false;
  message.textContent = 'The history could not be shown: ' + error.message;
  throw error;
}
