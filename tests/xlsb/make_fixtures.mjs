// Writes the workbooks of tests/xlsb/fixtures with SheetJS, an independent
// writer: each workbook as a binary (.xlsb) and an XML (.xlsx) twin.
//
//   cd tests/xlsb/fixture-writer && npm ci && cd .. && node make_fixtures.mjs
import { createRequire } from 'node:module';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, 'fixture-writer', 'package.json'));
const XLSX = require('xlsx');

const out = join(here, 'fixtures');
mkdirSync(out, { recursive: true });

// Error cells by their stored code.
const err = (code) => ({ t: 'e', v: code });
const num = (v, z) => (z === undefined ? { t: 'n', v } : { t: 'n', v, z });

// Cells go to every other column (A, C, E, ...): SheetJS writes a cell
// that directly follows another in its row as a "short" record without a
// column, which this reader skips like any record outside the cell records
// it knows; the gaps make SheetJS write full cell records only.
function sheet(rows) {
  const ws = XLSX.utils.aoa_to_sheet([]);
  let maxCol = 0;
  rows.forEach((row, r) => {
    row.forEach((value, c) => {
      if (value === null || value === undefined) return;
      const cell = typeof value === 'object' ? value
        : typeof value === 'number' ? { t: 'n', v: value }
        : typeof value === 'boolean' ? { t: 'b', v: value }
        : { t: 's', v: value };
      ws[XLSX.utils.encode_cell({ r, c: 2 * c })] = cell;
      maxCol = Math.max(maxCol, 2 * c);
    });
  });
  ws['!ref'] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows.length - 1, c: maxCol } });
  return ws;
}

function mixedBook() {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, sheet([
    ['id', 'value', 'note'],
    [1, 0.1, 'first'],
    [2, -2.5, 'second'],
    [3, 1234567.891, 'first'],
    [4, 1e21, null],
    [5, 12.34, 'caf\u00e9 \u20ac \u{1F600}'],
    [-536870912, 536870911, ''],
  ]), 'Numbers');
  XLSX.utils.book_append_sheet(wb, sheet([
    ['flag', 'error', 'text'],
    [true, err(0x07), '007'],
    [false, err(0x2A), 'line\nbreak'],
    [true, err(0x0F), 'tab\there'],
    [null, err(0x17), 'x'],
    [null, err(0x1D), null],
    [null, err(0x24), null],
    [null, err(0x00), null],
  ]), 'Flags & Errors');
  XLSX.utils.book_append_sheet(wb, sheet([
    ['when', 'elapsed', 'time'],
    [num(45000.5, 'yyyy-mm-dd hh:mm'), num(1.25, '[h]:mm:ss'), num(0.75, 'hh:mm')],
    [num(44927, 'd/m/yyyy'), num(0.5, '[mm]:ss'), num(0.5, '0.00')],
  ]), 'Dates');
  return wb;
}

function write(wb, name, options) {
  for (const bookType of ['xlsb', 'xlsx']) {
    XLSX.writeFile(wb, join(out, `${name}.${bookType}`), { bookType, compression: true, ...options });
  }
}

// The same cells with a shared-string table and with inline strings.
write(mixedBook(), 'mixed_shared', { bookSST: true });
write(mixedBook(), 'mixed_inline', { bookSST: false });
