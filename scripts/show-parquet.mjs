#!/usr/bin/env node
// Shows a Parquet file: its schema, its row and row-group counts, and its
// first rows as a table. Reads the footer and only as many rows as it shows,
// so a file of millions of rows costs no more than a small one.
//
//   node scripts/show-parquet.mjs FILE [--limit N]   (default 20 rows)
//   node scripts/show-parquet.mjs FILE --json [--limit N|all]
//
// --json prints {"columns": [names...], "rows": [[text or null, ...], ...]}
// instead, the form the tests compare. DuckDB comes from the test set-up's
// Node packages (npm ci --prefix tests/interop).
const usage = 'usage: node scripts/show-parquet.mjs FILE [--limit N|all] [--json]\n';
const kDefaultLimit = 20;
const kCellWidth = 40;  // Longer cells are cut, with an ellipsis, in the table.

function parseArguments(argv) {
  const options = { file: undefined, limit: kDefaultLimit, json: false };
  for (let i = 0; i < argv.length; ++i) {
    const word = argv[i];
    if (word === '--json') {
      options.json = true;
    } else if (word === '--limit' || word.startsWith('--limit=')) {
      const value = word === '--limit' ? argv[++i] : word.slice('--limit='.length);
      if (value === 'all') {
        options.limit = null;
      } else if (/^[0-9]+$/.test(value ?? '')) {
        options.limit = Number(value);
      } else {
        return null;
      }
    } else if (options.file === undefined && !word.startsWith('--')) {
      options.file = word;
    } else {
      return null;
    }
  }
  return options.file === undefined ? null : options;
}

async function loadDuckDB() {
  try {
    return await import('../tests/interop/duckdb_table.mjs');
  } catch (error) {
    if (error.code !== 'ERR_MODULE_NOT_FOUND') throw error;
    process.stderr.write('DuckDB for Node is not installed: run `npm ci --prefix tests/interop` ' +
                         '(./scripts/test.sh does)\n');
    process.exit(1);
  }
}

// A cell as one line of at most kCellWidth characters; null as NULL.
function cellText(value) {
  if (value === null) return 'NULL';
  const line = String(value).replaceAll('\r', '\\r').replaceAll('\n', '\\n').replaceAll('\t', '\\t');
  const chars = [...line];
  return chars.length <= kCellWidth ? line : chars.slice(0, kCellWidth - 1).join('') + '…';
}

function printTable(columns, rows) {
  const cells = [columns.map(cellText), ...rows.map((row) => row.map(cellText))];
  const widths = columns.map((_, c) => Math.max(...cells.map((row) => [...row[c]].length)));
  const line = (row) => row.map((text, c) => text + ' '.repeat(widths[c] - [...text].length))
    .join(' | ').trimEnd();
  process.stdout.write(line(cells[0]) + '\n');
  process.stdout.write(widths.map((w) => '-'.repeat(w)).join('-+-') + '\n');
  for (const row of cells.slice(1)) process.stdout.write(line(row) + '\n');
}

async function show(duck, file, limit) {
  const source = duck.sqlString(file);
  const [meta] = await duck.query(
    `SELECT num_rows, num_row_groups, created_by FROM parquet_file_metadata(${source})`);
  const schema = await duck.query(
    `SELECT name, type, repetition_type, logical_type FROM parquet_schema(${source})
     WHERE num_children IS NULL ORDER BY column_id`);
  process.stdout.write(`${file}: ${meta.num_rows} rows in ${meta.num_row_groups} row group` +
                       `${meta.num_row_groups === '1' ? '' : 's'}` +
                       `${meta.created_by ? ` (written by ${meta.created_by})` : ''}\n\n`);
  process.stdout.write('Schema:\n');
  for (const column of schema) {
    const logical = column.logical_type ? ` ${column.logical_type.replace(/Type\(\)$/, '')}` : '';
    process.stdout.write(`  ${column.name}: ${column.type}${logical} ` +
                         `${(column.repetition_type ?? '').toLowerCase()}\n`);
  }
  const table = await duck.readTable(file, limit);
  process.stdout.write(`\nFirst ${table.rows.length} rows:\n`);
  printTable(table.columns, table.rows);
}

// A reader that goes away early (`| head -2`) ends the output quietly: what
// it did not read was not wanted.
process.stdout.on('error', (error) => {
  if (error.code === 'EPIPE') process.exit(0);
  throw error;
});

const options = parseArguments(process.argv.slice(2));
if (options === null) {
  process.stderr.write(usage);
  process.exit(2);
}
const duck = await loadDuckDB();
try {
  if (options.json) {
    process.stdout.write(JSON.stringify(await duck.readTable(options.file, options.limit)) + '\n');
  } else {
    await show(duck, options.file, options.limit);
  }
} catch (error) {
  process.stderr.write(`cannot read ${options.file}: ${error.message}\n`);
  process.exit(1);
}
