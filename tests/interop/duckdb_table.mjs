// Reads a Parquet file with DuckDB into plain JavaScript values.
import { DuckDBInstance } from '@duckdb/node-api';

let connectionPromise;

// One in-memory DuckDB connection per process, on one thread.
export async function duckdb() {
  if (!connectionPromise) {
    connectionPromise = (async () => {
      const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
      return instance.connect();
    })();
  }
  return connectionPromise;
}

export function sqlString(text) {
  return `'${text.replaceAll("'", "''")}'`;
}

// Rows of a query as objects whose values have a JSON form (64-bit integers
// as strings).
export async function query(sql) {
  const connection = await duckdb();
  const reader = await connection.runAndReadAll(sql);
  return reader.getRowObjectsJson();
}

// The table in `file`: its column names and its rows in file order, each row
// an array of strings with null for a null. With a `limit`, only the first
// `limit` rows, and DuckDB reads no further into the file than they need.
export async function readTable(file, limit = null) {
  const connection = await duckdb();
  const reader = await connection.runAndReadAll(
    `SELECT * FROM read_parquet(${sqlString(file)})` +
    (limit === null ? '' : ` LIMIT ${Number(limit)}`));
  const columns = reader.columnNames();
  const rows = reader.getRowsJson().map((row) => row.map((v) => (v === null ? null : String(v))));
  return { columns, rows };
}
