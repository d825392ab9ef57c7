/* The live page's frame charts: one a set, made once and given each newer
 * set in place (setFrameChartSet), so that the zoom, the scroll and a picked
 * frame stay while the latest frames come in. */

function updateFrameCharts(live, onPickRegion) {
  var section = document.getElementById('frames');
  var sets = readFrameSets(live.data);
  section.hidden = sets.length === 0;
  sets.forEach(function (set) {
    var chart = live.frameCharts[set.name];
    if (chart) {
      setFrameChartSet(chart, live.data, set);
      return;
    }
    var block = createFrameChart(live.data, set, onPickRegion);
    section.appendChild(block);
    live.frameCharts[set.name] = block.frameChart;
    block.drawChart();
  });
}
