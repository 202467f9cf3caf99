// Times DuckDB (one thread) and gridpack's writer writing the same 1,000,000
// x 20 mixed-text table to Parquet with ZSTD level 1 and 5000-row row groups.
// Each side writes from memory: DuckDB from a table loaded from the CSV dump
// before the clock starts, gridpack from record batches built before its
// clock starts. Best of three runs each.
//   node bench/parquet/compare_duckdb.mjs [BUILD_DIR]
// Needs `npm ci --prefix tests/interop` (for @duckdb/node-api).
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = resolve(process.argv[2] ?? join(repo, 'build'));
const tool = join(buildDir, 'bench/parquet/parquet_mixed_table');
const requireFromInterop = createRequire(join(repo, 'tests/interop/package.json'));
const { DuckDBInstance } = await import(
  pathToFileURL(requireFromInterop.resolve('@duckdb/node-api')).href);

const runs = 3;
const csv = '/tmp/gridpack_mixed_table.csv';
const ours = '/tmp/gridpack_mixed_table.parquet';
const theirs = '/tmp/duckdb_mixed_table.parquet';

execFileSync(tool, ['csv', csv]);

const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const connection = await instance.connect();
await connection.run('SET threads=1');
await connection.run(
  `CREATE TABLE mixed AS SELECT * FROM read_csv('${csv}', header=true, all_varchar=true)`);
let duckdbBest = Infinity;
for (let i = 0; i < runs; i += 1) {
  const start = process.hrtime.bigint();
  await connection.run(`COPY mixed TO '${theirs}'
    (FORMAT parquet, COMPRESSION zstd, COMPRESSION_LEVEL 1, ROW_GROUP_SIZE 5000)`);
  duckdbBest = Math.min(duckdbBest, Number(process.hrtime.bigint() - start) / 1e9);
}

let oursBest = Infinity;
let textBytes = 0;
for (let i = 0; i < runs; i += 1) {
  const [seconds, bytes] = execFileSync(tool, ['parquet', ours]).toString().trim().split(' ');
  oursBest = Math.min(oursBest, Number(seconds));
  textBytes = Number(bytes);
}

const mbps = (s) => (textBytes / 1e6 / s).toFixed(1);
console.log(`text: ${(textBytes / 1e6).toFixed(1)} MB in 1000000 rows x 20 columns`);
console.log(`duckdb   : ${duckdbBest.toFixed(3)} s  ${mbps(duckdbBest)} MB/s  ` +
  `${(statSync(theirs).size / 1e6).toFixed(1)} MB file`);
console.log(`gridpack : ${oursBest.toFixed(3)} s  ${mbps(oursBest)} MB/s  ` +
  `${(statSync(ours).size / 1e6).toFixed(1)} MB file`);
console.log(`gridpack / duckdb time: ${(oursBest / duckdbBest).toFixed(2)}`);
