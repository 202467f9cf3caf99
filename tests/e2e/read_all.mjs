// Reads every Parquet file named in a list file (one path per line) with
// DuckDB. Prints one line per file and exits non-zero if any cannot be read.
// Usage: node tests/e2e/read_all.mjs LIST_FILE
import { readFileSync } from 'node:fs';
import { readTable } from '../interop/duckdb_table.mjs';

const files = readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line !== '');
let failures = 0;
for (const file of files) {
  try {
    const table = await readTable(file);
    process.stdout.write(`ok ${table.columns.length} columns ${table.rows.length} rows ${file}\n`);
  } catch (error) {
    failures += 1;
    process.stdout.write(`FAIL ${file}: ${error.message}\n`);
  }
}
process.exit(failures === 0 ? 0 : 1);
