// Puts a report page together the way the profiler writes it: the embedded
// head, the run's JSON with every "<" escaped, the embedded tail.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';

export function dataJson(data) {
  return JSON.stringify(data).replace(/</g, '\\u003c');
}

export function readParts(partsFolder) {
  return {
    head: readFileSync(join(partsFolder, 'report-head.html'), 'utf8'),
    tail: readFileSync(join(partsFolder, 'report-tail.html'), 'utf8'),
  };
}

export function assemblePage(parts, data) {
  return parts.head + dataJson(data) + parts.tail;
}

export function writePage(path, parts, data) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, assemblePage(parts, data), 'utf8');
}
