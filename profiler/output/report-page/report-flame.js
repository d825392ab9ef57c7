/* Each thread's call tree as an icicle: a node is a region as called from
 * its callers, as wide as its total time, with the regions it called below
 * it. A node's figures show on hover or focus; a click finds its record in
 * the table. Drawn when its thread's tree is first opened. */

var FLAME_ROW = 20;          // pixels a depth
var FLAME_LABEL_WIDTH = 36;  // narrower nodes have no text
var FLAME_MIN_WIDTH = 1;     // narrower nodes (and what they called) are left out

// x and width of every node, in pixels of a plot of the given width: the
// roots side by side over the thread's time in regions, each node's
// children side by side from its left edge.
function flameLayout(tree, width) {
  var nodes = tree.nodes;
  var scale = 0;
  nodes.forEach(function (node) { if (node.parent < 0) scale += Math.max(0, node.totalSeconds); });
  var x = new Float64Array(nodes.length);
  var w = new Float64Array(nodes.length);
  var next = new Float64Array(nodes.length);   // where a node's next child starts
  var rootNext = 0;
  nodes.forEach(function (node, i) {
    w[i] = scale > 0 ? width * Math.max(0, node.totalSeconds) / scale : 0;
    if (node.parent < 0) {
      x[i] = rootNext;
      rootNext += w[i];
    } else {
      x[i] = next[node.parent];
      next[node.parent] += w[i];
    }
    next[i] = x[i];
  });
  return { x: x, width: w };
}

// The records marked in every call tree: those that ran in the frame last
// picked in the frame chart. Trees drawn later are marked as they are drawn.
var flameMarked = {};

function markFlameRecords(records) {
  flameMarked = {};
  records.forEach(function (record) { flameMarked[record] = true; });
  var groups = document.querySelectorAll('svg.flame g.node');
  for (var i = 0; i < groups.length; ++i) {
    groups[i].classList.toggle('marked', flameMarked[groups[i].dataset.record] === true);
  }
}

function flameColour(recordIndex) {
  var hue = (recordIndex * 47) % 360;
  return 'hsl(' + hue + ', 55%, 78%)';
}

function recordName(record) {
  return record['function'] + ' \u2014 ' + record.location;
}

function flameFigures(record, node) {
  return recordName(record) + ': ' + callsText(node.calls) + ', total ' + durationText(node.totalSeconds) +
         ', self ' + durationText(node.selfSeconds);
}

function drawFlame(data, tree, width, onPick, panel) {
  var layout = flameLayout(tree, width);
  var depth = 0;
  var shown = new Uint8Array(tree.nodes.length);
  tree.nodes.forEach(function (node, i) {
    shown[i] = layout.width[i] >= FLAME_MIN_WIDTH && (node.parent < 0 || shown[node.parent]) ? 1 : 0;
    if (shown[i]) depth = Math.max(depth, node.depth + 1);
  });
  var height = Math.max(1, depth) * FLAME_ROW;
  var svg = svgElement('svg', {
    width: width, height: height, viewBox: '0 0 ' + width + ' ' + height,
    'class': 'flame', role: 'group', 'aria-label': 'Call tree of ' + threadLabel(data, tree.thread)
  });
  svg.dataset.thread = String(tree.thread);
  tree.nodes.forEach(function (node, i) {
    if (!shown[i]) return;
    var record = data.records[node.record];
    var group = svgElement('g', { 'class': flameMarked[node.record] ? 'node marked' : 'node', tabindex: '0' });
    group.dataset.node = String(i);
    group.dataset.record = String(node.record);
    var y = node.depth * FLAME_ROW;
    group.appendChild(svgElement('rect', {
      x: layout.x[i].toFixed(2), y: y, width: layout.width[i].toFixed(2), height: FLAME_ROW - 1,
      fill: flameColour(node.record)
    }));
    if (layout.width[i] >= FLAME_LABEL_WIDTH) {
      var room = Math.floor((layout.width[i] - 6) / 7);
      var name = String(record['function']);
      group.appendChild(svgText(layout.x[i] + 3, y + 14, name.length > room ? name.slice(0, Math.max(1, room - 1)) + '\u2026' : name));
    }
    svgTitle(group, flameFigures(record, node));
    svg.appendChild(group);
  });
  function nodeOf(target) {
    var group = target.closest ? target.closest('g.node') : null;
    return group ? Number(group.dataset.node) : null;
  }
  function show(event) {
    var i = nodeOf(event.target);
    if (i !== null) panel.textContent = flameFigures(data.records[tree.nodes[i].record], tree.nodes[i]);
  }
  svg.addEventListener('mouseover', show);
  svg.addEventListener('focusin', show);
  svg.addEventListener('click', function (event) {
    var i = nodeOf(event.target);
    if (i !== null) onPick(tree.nodes[i].record);
  });
  svg.addEventListener('keydown', function (event) {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    var i = nodeOf(event.target);
    if (i !== null) { event.preventDefault(); onPick(tree.nodes[i].record); }
  });
  return svg;
}

// A block per thread with a tree; the first is open from the start.
function showCallTrees(data, onPick) {
  var section = document.getElementById('call-trees');
  var trees = Array.isArray(data.trees) ? data.trees.filter(function (t) { return t.nodes && t.nodes.length; }) : [];
  section.hidden = trees.length === 0;
  trees.forEach(function (tree, at) {
    var block = element('details', 'call-tree');
    block.dataset.thread = String(tree.thread);
    block.appendChild(element('summary', '', 'Call tree of ' + threadLabel(data, tree.thread) + ' (' +
                                              countText(tree.nodes.length) + (tree.nodes.length === 1 ? ' node)' : ' nodes)')));
    var panel = element('p', 'flame-panel', 'Point at a node for its calls, total and self time; click it to find its record in the table.');
    var drawn = false;
    function draw() {
      if (drawn) return;
      drawn = true;
      var width = Math.max(320, Math.floor(block.clientWidth - 24));
      if (tree.cutAtDepth > 0) {
        block.appendChild(element('p', 'flame-cut', 'Cut at depth ' + tree.cutAtDepth +
                                  ': the nodes there hold every call below them.'));
      }
      block.appendChild(drawFlame(data, tree, width, onPick, panel));
      block.appendChild(panel);
    }
    block.addEventListener('toggle', function () { if (block.open) draw(); });
    section.appendChild(block);
    if (at === 0) {
      block.open = true;
      draw();
    }
  });
}
