// Prints, as one JSON object a line, how DuckDB reads each Parquet file
// named: each column's name and type as DESCRIBE shows them, every value
// as DuckDB casts it to VARCHAR (null for a null), in file order, and the
// footer's key-value entries but the Arrow schema; and, as a second reader
// that follows the Parquet schema alone, how hyparquet reads it: each
// column's type named as DuckDB names it (from its physical and logical
// type, "?" for any other pairing) and which of its values are null.
// Usage: node tests/e2e/typed_table.mjs FILE...
import { duckdb, query, sqlString } from '../interop/duckdb_table.mjs';
import { hyparquetView } from '../interop/hyparquet_view.mjs';

async function table(path) {
  const file = sqlString(path);
  const described = await query(`DESCRIBE SELECT * FROM read_parquet(${file})`);
  const columns = described.map((row) => ({ name: row.column_name, type: row.column_type }));
  let rows = [];
  if (columns.length > 0) {
    // Every column by position, whatever its name holds.
    const connection = await duckdb();
    const reader = await connection.runAndReadAll(`SELECT CAST(COLUMNS(*) AS VARCHAR) FROM read_parquet(${file})`);
    rows = reader.getRowsJson();
  }
  const entries = await query(
    `SELECT decode(key) AS key, decode(value) AS value FROM parquet_kv_metadata(${file})`);
  const footer = Object.fromEntries(
    entries.filter((e) => e.key !== 'ARROW:schema').map((e) => [e.key, e.value]));
  return { columns, rows, footer, hyparquet: await hyparquetView(path) };
}

for (const path of process.argv.slice(2)) process.stdout.write(JSON.stringify(await table(path)) + '\n');
