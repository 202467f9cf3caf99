// Writes row groups of nullable columns (texts, and the fixed-width values of
// ColumnType) to an Apache Parquet file.
//
// Rows arrive either as record batches (write_batch), which the writer
// encodes itself, or as row groups already encoded by a RowGroupEncoder
// with the file's schema and settings (append_row_group), which it only
// appends. Batches are cut into row groups of settings.max_row_group_rows
// rows: a batch may be split across row groups, no row group is empty, and
// every row group but the last is full. Rows of an unfilled row group are
// kept until it fills or the file closes.
// close() writes the last row group, the page index and the footer (with the
// "ARROW:schema" entry, then the settings' own key-value entries).
// The bytes go to a ByteSink, closed by close() after the footer. Destroying
// a writer that was not closed discards it: nothing more is written, no
// footer is added and the sink is dropped unclosed. Once the sink refuses a
// write, the writer returns the sink's error unchanged and refuses every
// later call.
#pragma once

#include <memory>

#include "columnar/record_batch.hpp"
#include "columnar/schema.hpp"
#include "core/error.hpp"
#include "parquet/byte_sink.hpp"
#include "parquet/row_group_encoder.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace gridpack::parquet {

class FileWriter {
 public:
  // Takes over `sink` and writes the leading magic to it.
  static Result<std::unique_ptr<FileWriter>> create(std::unique_ptr<ByteSink> sink, SchemaPtr schema,
                                                    WriterSettings settings);

  // The same over an output file (OutputFileSink).
  static Result<std::unique_ptr<FileWriter>> create(OutputFile file, SchemaPtr schema,
                                                    WriterSettings settings);

  virtual ~FileWriter() = default;

  // Adds the batch's rows. REQUIRES: the batch matches the writer's schema.
  virtual Status write_batch(const RecordBatch& batch) = 0;

  // Writes `group` as the next row group, its offsets moved to where it
  // lands in the file. Fails when write_batch left rows waiting for their
  // row group (a row group may only follow a full one), or when the group
  // does not fit the file: another number of columns, no rows or more than
  // max_row_group_rows. REQUIRES: `group` was encoded with the file's schema
  // and settings.
  virtual Status append_row_group(const EncodedRowGroup& group) = 0;

  // Adds a key-value entry to the footer, after those added before and the
  // settings' own. REQUIRES: close() has not been called.
  virtual void add_footer_entry(KeyValue entry) = 0;

  // Writes the open row group, the page index and the footer, and closes the
  // file. REQUIRES: close() has not been called before.
  virtual Status close() = 0;
};

}  // namespace gridpack::parquet
