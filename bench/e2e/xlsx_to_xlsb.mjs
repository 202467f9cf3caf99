// Rewrites an .xlsx workbook as .xlsb with SheetJS, an independent writer,
// so the binary benchmark workbook holds the same cells as the XML one.
//
//   node --max-old-space-size=8192 xlsx_to_xlsb.mjs IN.xlsx OUT.xlsb [--inline-strings]
//
// Strings go to a shared-string table, as Excel writes every .xlsb, and the
// cells name their entry (BrtCellIsst). With --inline-strings each cell
// holds its own text (BrtCellSt): the binary twin of a sheet written without
// a table.
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', '..', 'tests', 'xlsb', 'fixture-writer', 'package.json'));
const XLSX = require('xlsx');

const [input, output, ...options] = process.argv.slice(2);
const inlineStrings = options.length === 1 && options[0] === '--inline-strings';
if (!input || !output || options.length !== (inlineStrings ? 1 : 0)) {
  console.error('usage: node xlsx_to_xlsb.mjs IN.xlsx OUT.xlsb [--inline-strings]');
  process.exit(2);
}
// Dates stay serial numbers (cellDates off) and formulas are not needed. A
// dense sheet (rows as arrays) lets the writer find each row's cells without
// building a reference per column: ten times faster on large sheets.
const workbook = XLSX.readFile(input, { cellDates: false, cellFormula: false, cellHTML: false, dense: true });
XLSX.writeFile(workbook, output, { bookType: 'xlsb', compression: true, bookSST: !inlineStrings });
