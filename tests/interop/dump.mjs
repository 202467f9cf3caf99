// Prints a Parquet file as read by DuckDB, as one JSON object:
//   {"columns": [names...], "rows": [[text or null, ...], ...]}
// Usage: node tests/interop/dump.mjs FILE
import { readTable } from './duckdb_table.mjs';

if (process.argv.length !== 3) {
  process.stderr.write('usage: node dump.mjs FILE\n');
  process.exit(2);
}
try {
  const table = await readTable(process.argv[2]);
  process.stdout.write(JSON.stringify(table) + '\n');
} catch (error) {
  process.stderr.write(`cannot read ${process.argv[2]}: ${error.message}\n`);
  process.exit(1);
}
