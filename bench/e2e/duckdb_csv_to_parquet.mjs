// Converts a CSV file to Parquet with DuckDB: the comparison a user who
// already has the data as CSV would run. Every column is read as text
// (all_varchar), as gridpack writes text columns; ZSTD level 1, row groups of
// 5000 rows, two threads (the cores of the benchmark machine).
//
//   node duckdb_csv_to_parquet.mjs IN.csv OUT.parquet   (prints nothing)
//   node duckdb_csv_to_parquet.mjs --version            (DuckDB's version)
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', '..', 'tests', 'interop', 'package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const quote = (text) => `'${text.replaceAll("'", "''")}'`;
const instance = await DuckDBInstance.create(':memory:', { threads: '2' });
const connection = await instance.connect();
if (process.argv[2] === '--version') {
  const reader = await connection.runAndReadAll('SELECT version()');
  console.log(reader.getRows()[0][0]);
} else {
  const [input, output] = process.argv.slice(2);
  await connection.run(
    `COPY (SELECT * FROM read_csv(${quote(input)}, header = true, all_varchar = true)) ` +
    `TO ${quote(output)} (FORMAT parquet, COMPRESSION zstd, COMPRESSION_LEVEL 1, ROW_GROUP_SIZE 5000)`);
}
