// Prints the key-value entries of a Parquet file's footer as DuckDB reads
// them, one "key=value" line each, in file order; the long "ARROW:schema"
// value is shown as "...".
// Usage: node tests/e2e/footer_entries.mjs FILE
import { query, sqlString } from '../interop/duckdb_table.mjs';

const rows = await query(
  `SELECT decode(key) AS key, decode(value) AS value FROM parquet_kv_metadata(${sqlString(process.argv[2])})`);
for (const { key, value } of rows) {
  process.stdout.write(`${key}=${key === 'ARROW:schema' ? '...' : value}\n`);
}
