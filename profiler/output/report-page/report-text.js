/* Figures as text. A duration reads as the summary writes it: the rule of
 * profiler/output/DurationText.cpp, and both are held to one table of cases,
 * tests/golden/duration-texts.txt. Plain declarations: the page wraps every
 * script file in one function, and the node tests run this file alone. */

var DASH = '\u2014';

// "d.dd" and the power of ten of a positive number, rounded once to three
// significant digits as C's "%.2e" does: halfway cases to the even digit.
// toExponential rounds them up, so an exact tie is told by the digits that
// follow (a double that is no tie differs from one in fewer than 40).
function threeDigits(magnitude) {
  var text = magnitude.toExponential(2);
  var result = { digits: text[0] + text.slice(2, 4), exponent: Number(text.slice(text.indexOf('e') + 1)) };
  var exact = magnitude.toExponential(40);
  var following = exact.slice(4, exact.indexOf('e'));
  var kept = exact[0] + exact.slice(2, 4);
  if (/^50*$/.test(following) && Number(kept[2]) % 2 === 0) {
    result = { digits: kept, exponent: Number(exact.slice(exact.indexOf('e') + 1)) };
  }
  return result;
}

// Whole units as C's "%.0f" writes them: halves to the even number, every digit.
function wholeNumberText(magnitude) {
  var whole = Math.floor(magnitude);
  var rest = magnitude - whole;
  if (rest > 0.5 || (rest === 0.5 && whole % 2 === 1)) whole += 1;
  return BigInt(whole).toString();
}

function durationUnit(exponent) {
  if (exponent >= 0) return { exponent: 0, name: ' s' };
  if (exponent >= -3) return { exponent: -3, name: ' ms' };
  if (exponent >= -6) return { exponent: -6, name: ' \u00b5s' };
  return { exponent: -9, name: ' ns' };
}

// Three significant digits in the unit that keeps the number between 1 and
// 999 ("12.3 \u00b5s"), whole seconds from 1000 s on, fractions of a
// nanosecond down to 0.001 ns; a missing figure is a dash.
function durationText(seconds) {
  if (seconds === null || seconds === undefined) return DASH;
  if (typeof seconds !== 'number' || isNaN(seconds)) return 'nan';
  if (!isFinite(seconds)) return seconds < 0 ? '-inf' : 'inf';
  if (seconds === 0) return '0 ns';
  var sign = seconds < 0 ? '-' : '';
  var magnitude = Math.abs(seconds);
  if (magnitude < 1e-12) return sign + '0.000 ns';
  var rounded = threeDigits(magnitude);
  if (rounded.exponent >= 3) return sign + wholeNumberText(magnitude) + ' s';
  var unit = durationUnit(rounded.exponent);
  var integerDigits = rounded.exponent - unit.exponent + 1;
  var digits = rounded.digits;
  var text;
  if (integerDigits <= 0) text = '0.' + '0'.repeat(-integerDigits) + digits;
  else if (integerDigits < 3) text = digits.slice(0, integerDigits) + '.' + digits.slice(integerDigits);
  else text = digits;
  return sign + text + unit.name;
}

function shareText(share) {
  if (share === null || share === undefined || !isFinite(share)) return DASH;
  if (share === 0) return '0%';
  var percent = share * 100;
  if (percent < 0.01) return '<0.01%';
  return (percent >= 1000 ? String(Math.round(percent)) : percent.toPrecision(3)) + '%';
}

// Digits grouped by commas, the same in every locale.
function countText(count) {
  if (count === null || count === undefined) return DASH;
  return String(count).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}
