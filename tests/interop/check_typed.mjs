// Checks typed.parquet, written by parquet_write_typed_fixture, with two
// independent readers: DuckDB must see each column's SQL type and read back
// the values typed.json lists, with the statistics' null counts and integer
// bounds; parquet-wasm (the Rust parquet crate into Apache Arrow, led by the
// stored ARROW:schema) must give each column's Arrow type and the values;
// hyparquet (a reader in plain JavaScript, led by the Parquet schema alone)
// must find each column's physical and logical type and read every value.
// Usage: node check_typed.mjs FIXTURE_DIR
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { tableFromIPC, DataType, DateUnit, Precision, TimeUnit } from 'apache-arrow';
import { readParquet } from 'parquet-wasm/node';
import { parquetMetadata, parquetReadObjects } from 'hyparquet';
import { compressors } from 'hyparquet-compressors';
import { query, sqlString } from './duckdb_table.mjs';

const dir = process.argv[2];
if (!dir) {
  process.stderr.write('usage: node check_typed.mjs FIXTURE_DIR\n');
  process.exit(2);
}
const file = join(dir, 'typed.parquet');
const expected = JSON.parse(readFileSync(join(dir, 'typed.json'), 'utf8'));

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    process.stderr.write(`FAIL: ${what}\n`);
  }
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// Per column: DuckDB's type, and the SQL that gives its value as the text
// typed.json holds (days and microseconds since the epoch for dates and
// timestamps, microseconds since midnight for times).
const columns = [
  ['label', 'VARCHAR', (c) => c],
  ['n', 'BIGINT', (c) => `CAST(${c} AS VARCHAR)`],
  ['x', 'DOUBLE', (c) => `CAST(${c} AS VARCHAR)`],
  ['flag', 'BOOLEAN', (c) => `CAST(${c} AS VARCHAR)`],
  ['day', 'DATE', (c) => `CAST(${c} - DATE '1970-01-01' AS VARCHAR)`],
  ['at', 'TIMESTAMP', (c) => `CAST(epoch_us(${c}) AS VARCHAR)`],
  ['clock', 'TIME',
    (c) => `CAST(extract(hour FROM ${c}) * 3600000000 + extract(minute FROM ${c}) * 60000000 + extract(microsecond FROM ${c}) AS VARCHAR)`],
  ['empty', 'BIGINT', (c) => `CAST(${c} AS VARCHAR)`],
];

// A double's text from DuckDB or typed.json as a number.
function toNumber(text) {
  if (text === 'nan') return NaN;
  if (text === 'inf') return Infinity;
  if (text === '-inf') return -Infinity;
  return Number(text);
}

function sameCell(name, got, want) {
  if (got === null || want === null) return got === want;
  if (name === 'x') return Object.is(toNumber(got), toNumber(want));
  return got === want;
}

async function checkDuckDb() {
  check(same(expected.columns, columns.map((c) => c[0])), 'typed.json names other columns');
  const described = await query(`DESCRIBE SELECT * FROM read_parquet(${sqlString(file)})`);
  check(same(described.map((d) => [d.column_name, d.column_type]), columns.map((c) => [c[0], c[1]])),
    `duckdb: DESCRIBE gives ${JSON.stringify(described.map((d) => d.column_type))}`);

  const select = columns.map(([name, , sql]) => `${sql(`"${name}"`)} AS "${name}"`).join(', ');
  const rows = await query(`SELECT ${select} FROM read_parquet(${sqlString(file)})`);
  check(rows.length === expected.rows.length, `duckdb: ${rows.length} rows`);
  rows.forEach((row, r) => {
    columns.forEach(([name], c) => {
      const got = row[name] === null ? null : String(row[name]);
      check(sameCell(name, got, expected.rows[r][c]),
        `duckdb: row ${r} column ${name} is ${got}, expected ${expected.rows[r][c]}`);
    });
  });

  const meta = await query(
    `SELECT row_group_id, row_group_num_rows, path_in_schema, stats_min_value, stats_max_value,
            stats_null_count FROM parquet_metadata(${sqlString(file)}) ORDER BY row_group_id, column_id`);
  let start = 0;
  const groups = [...new Set(meta.map((m) => Number(m.row_group_id)))];
  for (const g of groups) {
    const chunks = meta.filter((m) => Number(m.row_group_id) === g);
    const count = Number(chunks[0].row_group_num_rows);
    const slice = expected.rows.slice(start, start + count);
    start += count;
    chunks.forEach((m, c) => {
      const values = slice.map((row) => row[c]).filter((v) => v !== null);
      const where = `duckdb: group ${g} column ${m.path_in_schema}`;
      check(Number(m.stats_null_count) === count - values.length, `${where}: null count ${m.stats_null_count}`);
      if (values.length === 0) {
        check(m.stats_min_value === null && m.stats_max_value === null, `${where}: bounds of nulls`);
      } else if (m.path_in_schema === 'n') {
        const sorted = values.map(BigInt).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
        check(m.stats_min_value === String(sorted[0]), `${where}: min ${m.stats_min_value}`);
        check(m.stats_max_value === String(sorted[sorted.length - 1]), `${where}: max ${m.stats_max_value}`);
      }
    });
  }
  check(start === expected.rows.length && groups.length > 1, `duckdb: row groups cover ${start} rows`);
}

function checkParquetWasm() {
  const table = tableFromIPC(readParquet(readFileSync(file)).intoIPCStream());
  const type = (name) => table.schema.fields.find((f) => f.name === name)?.type;
  const is = {
    label: (t) => DataType.isUtf8(t),
    n: (t) => DataType.isInt(t) && t.bitWidth === 64 && t.isSigned,
    x: (t) => DataType.isFloat(t) && t.precision === Precision.DOUBLE,
    flag: (t) => DataType.isBool(t),
    day: (t) => DataType.isDate(t) && t.unit === DateUnit.DAY,
    at: (t) => DataType.isTimestamp(t) && t.unit === TimeUnit.MICROSECOND && !t.timezone,
    clock: (t) => DataType.isTime(t) && t.unit === TimeUnit.MICROSECOND && t.bitWidth === 64,
    empty: (t) => DataType.isInt(t) && t.bitWidth === 64 && t.isSigned,
  };
  for (const [name, test] of Object.entries(is)) {
    check(test(type(name)), `parquet-wasm: column ${name} is ${type(name)}`);
  }
  check(table.numRows === expected.rows.length, `parquet-wasm: ${table.numRows} rows`);
  // The values whose JavaScript form is plain: texts, int64 as bigint,
  // doubles, booleans, and dates as milliseconds.
  const asText = {
    label: (v) => v,
    n: (v) => String(v),
    x: (v) => v,
    flag: (v) => String(v),
    day: (v) => String(Math.round(Number(v) / 86400000)),
    empty: (v) => String(v),
  };
  for (let r = 0; r < table.numRows; r += 1) {
    for (const [name, text] of Object.entries(asText)) {
      const c = expected.columns.indexOf(name);
      const v = table.getChild(name).get(r);
      const want = expected.rows[r][c];
      const ok = v === null || v === undefined ? want === null
        : name === 'x' ? want !== null && Object.is(v, toNumber(want)) : text(v) === want;
      check(ok, `parquet-wasm: row ${r} column ${name} is ${v}, expected ${want}`);
    }
  }
}

// hyparquet gives int64 and times as bigint, dates and timestamps as
// JavaScript dates (timestamps cut to the millisecond toward zero).
async function checkHyparquet() {
  const bytes = readFileSync(file);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const schema = parquetMetadata(buffer).schema.slice(1);
  const types = {
    label: ['BYTE_ARRAY', { type: 'STRING' }],
    n: ['INT64', { type: 'INTEGER', bitWidth: 64, isSigned: true }],
    x: ['DOUBLE', undefined],
    flag: ['BOOLEAN', undefined],
    day: ['INT32', { type: 'DATE' }],
    at: ['INT64', { type: 'TIMESTAMP', isAdjustedToUTC: false, unit: 'MICROS' }],
    clock: ['INT64', { type: 'TIME', isAdjustedToUTC: false, unit: 'MICROS' }],
    empty: ['INT64', { type: 'INTEGER', bitWidth: 64, isSigned: true }],
  };
  for (const [name, [physical, logical]] of Object.entries(types)) {
    const element = schema.find((e) => e.name === name);
    check(element !== undefined && element.type === physical && same(element.logical_type, logical),
      `hyparquet: column ${name} is ${JSON.stringify(element)}`);
  }
  const asText = {
    label: (v) => v,
    n: (v) => String(v),
    flag: (v) => String(v),
    day: (v) => String(v.getTime() / 86400000),
    clock: (v) => String(v),
    empty: (v) => String(v),
  };
  const rows = await parquetReadObjects({ file: buffer, compressors });
  check(rows.length === expected.rows.length, `hyparquet: ${rows.length} rows`);
  rows.forEach((row, r) => {
    expected.columns.forEach((name, c) => {
      const want = expected.rows[r][c];
      const v = row[name];
      let ok;
      if (v === null || v === undefined) ok = want === null;
      else if (want === null) ok = false;
      else if (name === 'x') ok = Object.is(v, toNumber(want));
      else if (name === 'at') ok = BigInt(v.getTime()) === BigInt(want) / 1000n;
      else ok = asText[name](v) === want;
      check(ok, `hyparquet: row ${r} column ${name} is ${v}, expected ${want}`);
    });
  });
}

try {
  await checkDuckDb();
} catch (error) {
  check(false, `duckdb: ${error.message}`);
}
try {
  checkParquetWasm();
} catch (error) {
  check(false, `parquet-wasm: ${error.message ?? error}`);
}
try {
  await checkHyparquet();
} catch (error) {
  check(false, `hyparquet: ${error.message ?? error}`);
}
if (failures > 0) {
  process.stderr.write(`${failures} typed interop check(s) failed\n`);
  process.exit(1);
}
process.stdout.write('interop: typed.parquet read back with its types by DuckDB, parquet-wasm and hyparquet\n');
