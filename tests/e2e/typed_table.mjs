// Prints, as one JSON object, how DuckDB reads a Parquet file: each
// column's name and type as DESCRIBE shows them, every value as DuckDB
// casts it to VARCHAR (null for a null), in file order, and the footer's
// key-value entries but the Arrow schema.
// Usage: node tests/e2e/typed_table.mjs FILE
import { query, sqlString } from '../interop/duckdb_table.mjs';

const file = sqlString(process.argv[2]);
const described = await query(`DESCRIBE SELECT * FROM read_parquet(${file})`);
const columns = described.map((row) => ({ name: row.column_name, type: row.column_type }));
const quoted = (name) => `"${name.replaceAll('"', '""')}"`;
const list = columns.map((c) => `CAST(${quoted(c.name)} AS VARCHAR) AS ${quoted(c.name)}`).join(', ');
const rows = columns.length === 0 ? [] : await query(`SELECT ${list} FROM read_parquet(${file})`);
const values = rows.map((row) => columns.map((c) => row[c.name] ?? null));
const entries = await query(
  `SELECT decode(key) AS key, decode(value) AS value FROM parquet_kv_metadata(${file})`);
const footer = Object.fromEntries(
  entries.filter((e) => e.key !== 'ARROW:schema').map((e) => [e.key, e.value]));
process.stdout.write(JSON.stringify({ columns, rows: values, footer }) + '\n');
