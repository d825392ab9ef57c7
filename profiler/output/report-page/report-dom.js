/* Small helpers that build the page's elements. Text goes in by textContent
 * only: labels are arbitrary text and are never parsed as HTML. */

var SVG_NS = 'http://www.w3.org/2000/svg';

function element(tag, className, text) {
  var node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function svgElement(tag, attributes) {
  var node = document.createElementNS(SVG_NS, tag);
  for (var name in attributes) node.setAttribute(name, attributes[name]);
  return node;
}

function svgText(x, y, text, anchor) {
  var node = svgElement('text', { x: x, y: y, 'text-anchor': anchor || 'start' });
  node.textContent = text;
  return node;
}

function svgTitle(parent, text) {
  var title = svgElement('title', {});
  title.textContent = text;
  parent.appendChild(title);
}
