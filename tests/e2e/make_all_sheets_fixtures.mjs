// Writes the .xlsb workbook of the --all-sheets tests with SheetJS, an
// independent writer: the sheets of all_sheets.xlsx
// (make_all_sheets_fixtures.py), then a dialog sheet and a macro sheet.
// SheetJS writes every sheet as a worksheet; the relationships of the three
// that are no worksheets are then given their kind's type.
//
//   cd tests/xlsb/fixture-writer && npm ci && cd ../../e2e && node make_all_sheets_fixtures.mjs
import { createRequire } from 'node:module';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', 'xlsb', 'fixture-writer', 'package.json'));
const XLSX = require('xlsx');

const out = join(here, 'fixtures');
mkdirSync(out, { recursive: true });

// A header and values in column A.
const column = (header, values) => XLSX.utils.aoa_to_sheet([[header], ...values.map((v) => [v])]);

// name, sheet, state (0 visible, 1 hidden, 2 very hidden), relationship type
// or null for a worksheet.
const officeType = (kind) => `http://schemas.openxmlformats.org/officeDocument/2006/relationships/${kind}`;
const sheets = [
  ['Data', column('n', [1, 2]), 0, null],
  ['Hidden', column('h', [5]), 1, null],
  ['Chart', column('unused', [0]), 0, officeType('chartsheet')],
  ['Deep', column('v', ['x']), 2, null],
  ['Empty', XLSX.utils.aoa_to_sheet([]), 0, null],
  ['a<b', column('c', [1]), 0, null],
  ['a>b', column('c', [2]), 0, null],
  ['A_b', column('c', [3]), 0, null],
  ['con', column('d', [4]), 0, null],
  ['end.', column('e', [5]), 0, null],
  ['Dialog', column('unused', [0]), 0, officeType('dialogsheet')],
  ['Macro', column('unused', [0]), 0, 'http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet'],
];

const workbook = XLSX.utils.book_new();
for (const [name, sheet] of sheets) XLSX.utils.book_append_sheet(workbook, sheet, name);
workbook.Workbook = { Sheets: sheets.map(([, , state]) => ({ Hidden: state })) };
const written = XLSX.write(workbook, { type: 'buffer', bookType: 'xlsb', compression: true });

// SheetJS names the part of sheet i (from 1) worksheets/sheet<i>.bin.
const archive = XLSX.CFB.read(written, { type: 'buffer' });
const relsEntry = archive.FileIndex[archive.FullPaths.indexOf('Root Entry/xl/_rels/workbook.bin.rels')];
let rels = Buffer.from(relsEntry.content).toString('utf8');
sheets.forEach(([, , , type], i) => {
  if (type === null) return;
  const target = `Target="worksheets/sheet${i + 1}.bin"`;
  const pattern = new RegExp(`Type="[^"]*"(\\s+${target})`);
  if (!pattern.test(rels)) throw new Error(`no relationship for sheet ${i + 1}`);
  rels = rels.replace(pattern, `Type="${type}"$1`);
});
relsEntry.content = Buffer.from(rels, 'utf8');
writeFileSync(join(out, 'all_sheets.xlsb'), XLSX.CFB.write(archive, { fileType: 'zip', type: 'buffer', compression: true }));
