// Writes one sheet as .xlsb with SheetJS, an independent writer, from a
// JSON description: {"date1904": bool, "rows": [[cell, ...], ...]}, each
// cell null (none), or {"t": "n"|"b"|"s"|"e", "v": value, "z": format}
// ("e" cells name their error by its code, 0x2A for #N/A).
// Usage: node tests/e2e/write_typed_xlsb.mjs SPEC.json OUT.xlsb
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', 'xlsb', 'fixture-writer', 'package.json'));
const XLSX = require('xlsx');

const spec = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const ws = {};
let lastCol = 0;
spec.rows.forEach((row, r) => {
  row.forEach((cell, c) => {
    if (cell === null) return;
    const out = { t: cell.t, v: cell.v };
    if (cell.z) out.z = cell.z;
    ws[XLSX.utils.encode_cell({ r, c })] = out;
    lastCol = Math.max(lastCol, c);
  });
});
ws['!ref'] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: spec.rows.length - 1, c: lastCol } });
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'Typed');
let bytes = XLSX.write(wb, { bookType: 'xlsb', type: 'buffer' });
if (spec.date1904) bytes = setDate1904(bytes);
writeFileSync(process.argv[3], bytes);

// SheetJS writes the workbook properties record (BrtWbProp, type 153) of
// xl/workbook.bin with its flags all clear; the 1904 system is the flags'
// lowest bit (MS-XLSB 2.4.820), set here in the written package.
function setDate1904(written) {
  const zip = XLSX.CFB.read(written, { type: 'buffer' });
  const part = XLSX.CFB.find(zip, '/xl/workbook.bin');
  const data = part.content;
  let at = 0;
  const varint = (bytes) => {
    let value = 0;
    for (let i = 0; i < bytes; ++i) {
      const byte = data[at++];
      value |= (byte & 0x7f) << (7 * i);
      if ((byte & 0x80) === 0) break;
    }
    return value;
  };
  while (at < data.length) {
    const type = varint(2);
    const size = varint(4);
    if (type === 153) {
      data[at] |= 0x01;
      return XLSX.CFB.write(zip, { fileType: 'zip', type: 'buffer' });
    }
    at += size;
  }
  throw new Error('no BrtWbProp record in xl/workbook.bin');
}
