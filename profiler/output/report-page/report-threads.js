/* The run's threads: one row each, with its name, id and records. */

// A thread's name without the id that the profiler's title ends with.
function threadName(thread) {
  var name = thread.name ? String(thread.name) : '';
  var id = String(thread.id);
  if (name === id) return '';
  var suffix = ' (' + id + ')';
  if (name.length > suffix.length && name.slice(-suffix.length) === suffix) return name.slice(0, -suffix.length);
  return name;
}

// One row a thread, each name and id once, in a box of its own height.
function showThreads(data) {
  var body = document.getElementById('thread-list').tBodies[0];
  var records = new Array(data.threads.length).fill(0);
  data.records.forEach(function (record) { if (record.thread < records.length) records[record.thread] += 1; });
  data.threads.forEach(function (thread, index) {
    var row = element('tr');
    row.dataset.thread = String(index);
    row.appendChild(element('td', 'number', String(thread.index)));
    row.appendChild(element('td', 'thread-name', threadName(thread) || DASH));
    row.appendChild(element('td', 'number', String(thread.id)));
    row.appendChild(element('td', 'number', countText(records[index])));
    body.appendChild(row);
  });
  document.getElementById('thread-box').hidden = data.threads.length === 0;
}
