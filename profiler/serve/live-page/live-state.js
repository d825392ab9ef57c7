/* The live page's state: the newest run from the program's event stream
 * (/events, with the page's own token), paused or not, and what the page
 * says of the connection. The run's data is the report page's, read by its
 * own modules (report-data.js), with each record's last call and each frame
 * set's first frame number added. */

var LIVE_TEXTS = {
  connecting: 'Connecting to the program',
  running: 'Live',
  paused: 'Paused: the figures stay as they are',
  ended: 'The program has ended: these are its last figures',
  gone: 'The connection to the program is gone: these are the last figures it sent'
};

function liveToken() {
  var match = /[?&]token=([^&#]*)/.exec(window.location.search);
  return match ? match[1] : '';
}

// A snapshot's run as the report page reads it.
function liveData(run) {
  var frames = run.frames && Array.isArray(run.frames.sets) ? run.frames.sets : [];
  var leftOut = Array.isArray(run.framesLeftOut) ? run.framesLeftOut : [];
  frames.forEach(function (set, i) { set.firstFrame = (leftOut[i] || 0) + 1; });
  var lastTicks = Array.isArray(run.lastCallTicks) ? run.lastCallTicks : [];
  var data = expandData(run);
  data.records.forEach(function (record, i) {
    var ticks = lastTicks[i];
    record.lastCallSeconds = ticks === null || ticks === undefined ? null : ticks / data.frequency;
  });
  return data;
}

function showLiveState(live, state) {
  live.state = state;
  var label = document.getElementById('live-state');
  label.dataset.state = state;
  label.textContent = LIVE_TEXTS[state];
  document.documentElement.setAttribute('data-live-state', state);
  document.getElementById('pause').disabled = state === 'ended' || state === 'gone';
}

// Follows the event stream: each update is drawn unless paused, when the
// newest is kept for the moment the pause ends.
function followRun(live, draw) {
  var source = new EventSource('/events?token=' + encodeURIComponent(liveToken()));
  function take(event, ended) {
    var snapshot = JSON.parse(event.data);
    if (snapshot.run) live.newest = snapshot;
    if (!live.paused && live.newest) draw(live.newest);
    if (ended) {
      source.close();
      showLiveState(live, 'ended');
    } else if (live.state !== 'running' && !live.paused) {
      showLiveState(live, 'running');
    }
  }
  source.addEventListener('snapshot', function (event) { take(event, false); });
  source.addEventListener('ended', function (event) { take(event, true); });
  source.addEventListener('error', function () {
    if (live.state !== 'ended') showLiveState(live, 'gone');
  });
  var pause = document.getElementById('pause');
  pause.addEventListener('click', function () {
    live.paused = !live.paused;
    pause.textContent = live.paused ? 'Resume' : 'Pause';
    pause.setAttribute('aria-pressed', live.paused ? 'true' : 'false');
    if (live.paused) showLiveState(live, 'paused');
    else {
      showLiveState(live, 'running');
      if (live.newest) draw(live.newest);
    }
  });
  return source;
}
