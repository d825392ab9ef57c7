// Writes the test pages from the embedded head and tail:
//   node assemble-pages.mjs PARTS_FOLDER OUT_FOLDER
// gives OUT_FOLDER/demo-run.html, threads-run.html, tree-run.html, wide-figures.html (from
// fixtures/), many-threads.html (73 threads) and
// large-run.html (1,000 generated regions), many-run.html and
// many-run-compact.html (1,000 regions of a few calls each, as pages are
// written today and in the compact form).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readParts, writePage } from './lib/page-assembly.mjs';
import { largeRun } from './lib/large-run.mjs';

const [partsFolder, outFolder] = process.argv.slice(2);
if (!partsFolder || !outFolder) {
  console.error('usage: node assemble-pages.mjs PARTS_FOLDER OUT_FOLDER');
  process.exit(2);
}
const fixtures = fileURLToPath(new URL('./fixtures/', import.meta.url));
const parts = readParts(partsFolder);
for (const name of ['demo-run', 'threads-run', 'tree-run', 'wide-figures']) {
  const data = JSON.parse(readFileSync(join(fixtures, `${name}.json`), 'utf8'));
  writePage(join(outFolder, `${name}.html`), parts, data);
}
writePage(join(outFolder, 'large-run.html'), parts, largeRun(1000));
writePage(join(outFolder, 'many-run.html'), parts, largeRun(1000, { shape: 'many' }));
writePage(join(outFolder, 'many-threads.html'), parts, largeRun(146, { shape: 'many', threadCount: 73 }));
writePage(join(outFolder, 'many-run-compact.html'), parts, largeRun(1000, { shape: 'many', form: 'compact' }));
console.log(`assemble-pages: wrote demo-run.html, threads-run.html, tree-run.html, wide-figures.html, large-run.html, many-run.html, ` +
            `many-run-compact.html and many-threads.html to ${outFolder}`);
