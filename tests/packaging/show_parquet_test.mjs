// scripts/show-parquet.mjs: prints the counts, the schema and the first rows
// as a table, and reads no further into the file than the rows it shows:
// with the last row group's pages overwritten by garbage, the first rows
// still show, while reading every row fails.
//   node show_parquet_test.mjs PROJECT_DIR GRIDPACK
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, openSync, writeSync, closeSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [project, gridpack] = process.argv.slice(2);
const tool = join(project, 'scripts', 'show-parquet.mjs');
const { query, sqlString } = await import(join(project, 'tests', 'interop', 'duckdb_table.mjs'));
const work = mkdtempSync(join(tmpdir(), 'show-parquet-'));
let failures = 0;

function check(name, ok, detail) {
  if (!ok) {
    failures += 1;
    process.stdout.write(`FAIL: ${name}\n${detail}\n`);
  }
}

function show(...args) {
  return spawnSync(process.execPath, [tool, ...args], { encoding: 'utf8' });
}

try {
  // The sample's five data rows, one row group each.
  const file = join(work, 'sample.parquet');
  execFileSync(gridpack, ['-i', join(project, 'examples', 'sample.xlsx'), '-o', file,
                          '--batch-size', '1']);

  const two = show(file, '--limit', '2');
  const lines = two.stdout.split('\n');
  const header = lines.findIndex((line) => line.startsWith('order_id |'));
  check('--limit 2 succeeds', two.status === 0, two.stderr);
  check('counts', two.stdout.includes('5 rows in 5 row groups'), two.stdout);
  check('schema', two.stdout.includes('Schema:\n  order_id: BYTE_ARRAY String optional\n'),
        two.stdout);
  check('table of two rows', header > 0 && lines[header + 1].startsWith('---------+') &&
        lines[header + 2].startsWith('1001 ') && lines[header + 3].startsWith('1002 ') &&
        lines[header + 4] === '', two.stdout);
  check('nulls shown as NULL', show(file).stdout.includes('4010     | NULL '), show(file).stdout);
  check('a bad limit is a usage error', show(file, '--limit', 'x').status === 2, '');

  // A reader that is gone before anything is written (`true` reads
  // nothing), and one that stops after two lines: no error, status 0.
  for (const reader of ['true', 'head -2 >/dev/null']) {
    const piped = spawnSync('/bin/bash', ['-c', 'set -o pipefail; "$0" "$1" "$2" | ' + reader,
                                          process.execPath, tool, file], { encoding: 'utf8' });
    check(`a reader that goes away (${reader}) ends it quietly`,
          piped.status === 0 && piped.stderr === '', `status ${piped.status}\n${piped.stderr}`);
  }

  // Overwrite the pages of the last row group.
  const chunks = await query(
    `SELECT coalesce(dictionary_page_offset, data_page_offset) AS start, total_compressed_size
     FROM parquet_metadata(${sqlString(file)}) WHERE row_group_id = 4`);
  const fd = openSync(file, 'r+');
  for (const chunk of chunks) {
    writeSync(fd, Buffer.alloc(Number(chunk.total_compressed_size), 0xa5), 0,
              Number(chunk.total_compressed_size), Number(chunk.start));
  }
  closeSync(fd);

  const first = show(file, '--limit', '2');
  check('the first rows of a file whose last row group is corrupt', first.status === 0 &&
        first.stdout.includes('1002 '), first.stdout + first.stderr);
  const all = show(file, '--json', '--limit', 'all');
  check('reading every row meets the corrupt row group', all.status === 1, all.stdout);
} finally {
  rmSync(work, { recursive: true, force: true });
}

if (failures > 0) process.exit(1);
process.stdout.write('show-parquet: all checks pass\n');
