// The report page's script files, run alone in node for the functions they
// declare (the page wraps them all in one function; here each file's
// declarations land in a context of its own).
import { readFileSync } from 'node:fs';
import { createContext, runInContext } from 'node:vm';

const folder = new URL('../../../profiler/output/report-page/', import.meta.url);

export function reportScripts(...names) {
  const context = createContext({});
  for (const name of names) runInContext(readFileSync(new URL(name, folder), 'utf8'), context, { filename: name });
  return context;
}
