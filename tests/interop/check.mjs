// Checks the Parquet files written by parquet_write_fixtures with two
// independent readers: DuckDB and parquet-wasm (the Rust parquet crate,
// read into Apache Arrow). It also holds the tests' own reader, which the
// e2e tier reads outputs back with (TABLE_JSON, the parquet_table_json
// tool), to DuckDB's reading. Usage: node check.mjs FIXTURE_DIR TABLE_JSON
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { tableFromIPC, DataType, MessageReader, MessageHeader, MetadataVersion } from 'apache-arrow';
import { readParquet } from 'parquet-wasm/node';
import { query, readTable, sqlString } from './duckdb_table.mjs';

const dir = process.argv[2];
const tableJson = process.argv[3];
if (!dir || !tableJson) {
  process.stderr.write('usage: node check.mjs FIXTURE_DIR TABLE_JSON\n');
  process.exit(2);
}

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    process.stderr.write(`FAIL: ${what}\n`);
  }
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const utf8 = new TextEncoder();
const byteLength = (s) => utf8.encode(s).length;
// Unsigned byte-wise order, as Parquet orders UTF-8 statistics.
function compareBytes(a, b) {
  const x = utf8.encode(a);
  const y = utf8.encode(b);
  for (let i = 0; i < Math.min(x.length, y.length); i += 1) {
    if (x[i] !== y[i]) return x[i] - y[i];
  }
  return x.length - y.length;
}

// The cells of the large fixture, as write_fixtures.cpp makes them.
function bigCell(row, col) {
  if (col === 0) return `unique value number ${row} padded to make the dictionary large`;
  if (col === 1) return `category ${row % 5}`;
  if (row % 7 === 3) return null;
  return String((row * 37) % 1000);
}

function expectedRows(fixture) {
  if (!fixture.big) return fixture.rows;
  const rows = [];
  for (let r = 0; r < 50000; r += 1) rows.push([0, 1, 2].map((c) => bigCell(r, c)));
  return rows;
}

async function checkDuckDb(fixture, file, rows) {
  const name = `duckdb ${fixture.file}`;
  const table = await readTable(file);
  check(same(table.columns, fixture.columns), `${name}: column names ${JSON.stringify(table.columns)}`);
  check(table.rows.length === rows.length, `${name}: ${table.rows.length} rows, expected ${rows.length}`);
  const firstBad = rows.findIndex((row, i) => !same(row, table.rows[i]));
  check(firstBad < 0, `${name}: row ${firstBad} is ${JSON.stringify(table.rows[firstBad])}`);

  const meta = await query(
    `SELECT row_group_id, row_group_num_rows, column_id, path_in_schema, compression, encodings,
            stats_min_value, stats_max_value, stats_null_count
     FROM parquet_metadata(${sqlString(file)}) ORDER BY row_group_id, column_id`);
  check(meta.every((m) => m.compression === 'ZSTD'), `${name}: a column chunk is not ZSTD`);
  // Every chunk starts dictionary encoded; only a full dictionary adds PLAIN.
  for (const m of meta) {
    const encodings = m.encodings.split(', ');
    const fellBack = fixture.fallback.includes(m.path_in_schema);
    check(encodings.includes('PLAIN_DICTIONARY') && encodings.includes('PLAIN') === fellBack,
      `${name}: group ${m.row_group_id} column ${m.path_in_schema} encodings ${m.encodings}`);
  }
  const groups = [];
  for (const m of meta) groups[Number(m.row_group_id)] = Number(m.row_group_num_rows);
  check(same(groups, fixture.row_groups), `${name}: row groups ${JSON.stringify(groups)}`);

  // Chunk statistics: exact for short values, else bounds of at most 64 bytes.
  let start = 0;
  for (let g = 0; g < groups.length; g += 1) {
    const groupRows = rows.slice(start, start + groups[g]);
    start += groups[g];
    for (let c = 0; c < fixture.columns.length; c += 1) {
      const m = meta.find((x) => Number(x.row_group_id) === g && Number(x.column_id) === c);
      const where = `${name}: group ${g} column ${fixture.columns[c]}`;
      const values = groupRows.map((r) => r[c]).filter((v) => v !== null);
      check(Number(m.stats_null_count) === groupRows.length - values.length, `${where}: null count`);
      if (values.length === 0) {
        check(m.stats_min_value === null && m.stats_max_value === null, `${where}: bounds of nulls`);
        continue;
      }
      const sorted = [...values].sort(compareBytes);
      const min = sorted[0];
      const max = sorted[sorted.length - 1];
      if (byteLength(min) <= 64) check(m.stats_min_value === min, `${where}: min ${m.stats_min_value}`);
      else check(byteLength(m.stats_min_value) <= 64 && min.startsWith(m.stats_min_value), `${where}: cut min`);
      if (byteLength(max) <= 64) check(m.stats_max_value === max, `${where}: max ${m.stats_max_value}`);
      else check(byteLength(m.stats_max_value) <= 64 && compareBytes(m.stats_max_value, max) > 0, `${where}: cut max`);
    }
  }

  const kv = await query(
    `SELECT decode(key) AS key, decode(value) AS value FROM parquet_kv_metadata(${sqlString(file)})`);
  check(same(kv.map((k) => k.key), ['ARROW:schema']), `${name}: key-value metadata ${JSON.stringify(kv)}`);
  if (kv.length === 1) checkArrowSchema(fixture, kv[0].value);
}

// The stored Arrow schema, decoded by Arrow's own IPC message reader.
function checkArrowSchema(fixture, text) {
  const name = `ARROW:schema of ${fixture.file}`;
  const bytes = Buffer.from(text, 'base64');
  check(bytes.toString('base64') === text, `${name}: not canonical padded Base64`);
  check(bytes.readUInt32LE(0) === 0xffffffff, `${name}: no continuation marker`);
  check(bytes.readUInt32LE(4) === bytes.length - 8, `${name}: length prefix ${bytes.readUInt32LE(4)}`);
  // An end-of-stream marker lets the stream reader stop after the one message.
  const reader = new MessageReader(Buffer.concat([bytes, Buffer.from([255, 255, 255, 255, 0, 0, 0, 0])]));
  const message = reader.readMessage();
  check(message.version === MetadataVersion.V5, `${name}: metadata version ${message.version}`);
  check(message.headerType === MessageHeader.Schema, `${name}: header type ${message.headerType}`);
  check(Number(message.bodyLength) === 0, `${name}: body length ${message.bodyLength}`);
  const schema = message.header();
  check(schema.metadata.size === 0, `${name}: schema metadata`);
  check(same(schema.fields.map((f) => f.name), fixture.columns), `${name}: field names`);
  for (const f of schema.fields) {
    check(DataType.isUtf8(f.type) && f.nullable && f.metadata.size === 0 && !f.type.children?.length,
      `${name}: field ${f.name} is ${f.type}, nullable ${f.nullable}`);
  }
}

function checkParquetWasm(fixture, file, rows) {
  const name = `parquet-wasm ${fixture.file}`;
  const table = tableFromIPC(readParquet(readFileSync(file)).intoIPCStream());
  const fields = table.schema.fields;
  check(same(fields.map((f) => f.name), fixture.columns), `${name}: column names`);
  for (const f of fields) {
    check(DataType.isUtf8(f.type), `${name}: column ${f.name} is ${f.type}, not Utf8`);
    check(f.nullable, `${name}: column ${f.name} is not nullable`);
  }
  check(table.schema.metadata.size <= 1, `${name}: unexpected schema metadata`);
  check(table.numRows === rows.length, `${name}: ${table.numRows} rows`);
  const got = [];
  for (let r = 0; r < table.numRows; r += 1) {
    got.push(fields.map((_, c) => {
      const v = table.getChildAt(c).get(r);
      return v === null || v === undefined ? null : v;
    }));
  }
  const firstBad = rows.findIndex((row, i) => !same(row, got[i]));
  check(firstBad < 0, `${name}: row ${firstBad} is ${JSON.stringify(got[firstBad])}`);
}

// parquet-wasm falls back to the Parquet schema, silently, when it cannot
// decode "ARROW:schema"; that schema also gives Utf8. To see that it really
// decodes ours, the stored message is patched to say LargeUtf8 (type 20) in
// place of Utf8 (type 5) in each field's (nullable, type) byte pair, which
// keeps the Base64 text the same length, and the columns must come back as
// LargeUtf8.
function checkArrowSchemaIsHonoured(fixture, file) {
  const name = `parquet-wasm ${fixture.file} with a patched ARROW:schema`;
  const bytes = readFileSync(file);
  const text = bytes.toString('latin1');
  const start = text.indexOf('/////');  // Base64 of the 0xFFFFFFFF marker.
  let end = start;
  while (end < text.length && /[A-Za-z0-9+/=]/.test(text[end])) end += 1;
  const message = Buffer.from(text.slice(start, end), 'base64');
  let patched = 0;
  for (let i = 8; i + 3 < message.length; i += 1) {
    if (message[i] === 1 && message[i + 1] === 5 && message[i + 2] === 0 && message[i + 3] === 0) {
      message[i + 1] = 20;
      patched += 1;
    }
  }
  check(start > 0 && patched === fixture.columns.length, `${name}: patched ${patched} fields`);
  const copy = Buffer.from(bytes);
  copy.write(message.toString('base64'), start, 'latin1');
  const table = tableFromIPC(readParquet(copy).intoIPCStream());
  check(table.schema.fields.every((f) => DataType.isLargeUtf8(f.type)),
    `${name}: read as ${table.schema.fields.map((f) => String(f.type))}`);
}

const manifest = JSON.parse(readFileSync(join(dir, 'manifest.json'), 'utf8'));
for (const fixture of manifest) {
  const file = join(dir, fixture.file);
  const rows = expectedRows(fixture);
  try {
    await checkDuckDb(fixture, file, rows);
  } catch (error) {
    check(false, `duckdb ${fixture.file}: ${error.message}`);
  }
  try {
    const own = execFileSync(tableJson, [file], { encoding: 'utf8', maxBuffer: 1 << 30 });
    const duckdb = JSON.stringify(await readTable(file)) + '\n';
    check(own === duckdb, `own reader ${fixture.file}: reads other than DuckDB`);
  } catch (error) {
    check(false, `own reader ${fixture.file}: ${error.message}`);
  }
  try {
    checkParquetWasm(fixture, file, rows);
    checkArrowSchemaIsHonoured(fixture, file);
  } catch (error) {
    check(false, `parquet-wasm ${fixture.file}: ${error.message ?? error}`);
  }
}

if (failures > 0) {
  process.stderr.write(`${failures} interop check(s) failed\n`);
  process.exit(1);
}
process.stdout.write(`interop: ${manifest.length} files read back by DuckDB and parquet-wasm, and the tests' own reader reads them as DuckDB does\n`);
