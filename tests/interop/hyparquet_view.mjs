// A Parquet file as hyparquet (a reader in plain JavaScript, led by the
// Parquet schema alone) reads it: each column's type named as DuckDB names
// it, from its physical and logical type ("?" for any other pairing), and
// which of its values are null. The module lives beside the interop
// tests' packages, from which Node resolves its imports.
import { readFileSync } from 'node:fs';
import { parquetMetadata, parquetRead } from 'hyparquet';
import { compressors } from 'hyparquet-compressors';

// The DuckDB name of a column's type from its Parquet schema element.
function sqlTypeOf(element) {
  const logical = element.logical_type ?? {};
  const local = logical.isAdjustedToUTC === false && logical.unit === 'MICROS';
  switch (element.type) {
    case 'BYTE_ARRAY': return logical.type === 'STRING' ? 'VARCHAR' : '?';
    case 'BOOLEAN': return element.logical_type === undefined ? 'BOOLEAN' : '?';
    case 'DOUBLE': return element.logical_type === undefined ? 'DOUBLE' : '?';
    case 'INT32': return logical.type === 'DATE' ? 'DATE' : '?';
    case 'INT64':
      if (logical.type === 'INTEGER' && logical.bitWidth === 64 && logical.isSigned) return 'BIGINT';
      if (logical.type === 'TIMESTAMP' && local) return 'TIMESTAMP';
      if (logical.type === 'TIME' && local) return 'TIME';
      return '?';
    default: return '?';
  }
}

export async function hyparquetView(path) {
  const bytes = readFileSync(path);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const elements = parquetMetadata(buffer).schema.slice(1);
  // Rows as arrays, by position, whatever the columns' names hold.
  const rows = await new Promise((resolve, reject) => {
    parquetRead({ file: buffer, compressors, rowFormat: 'array', onComplete: resolve }).catch(reject);
  });
  return {
    types: elements.map(sqlTypeOf),
    nulls: elements.map((_, c) => rows.map((row) => row[c] === null || row[c] === undefined)),
  };
}
