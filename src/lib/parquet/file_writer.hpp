// Writes record batches of nullable UTF-8 columns to an Apache Parquet file.
//
// Batches are cut into row groups of settings.max_row_group_rows rows: a
// batch may be split across row groups, no row group is empty, and every row
// group but the last is full. At most one row group is held in memory.
// close() writes the last row group, the page index and the footer (with the
// "ARROW:schema" entry). Destroying a writer that was not closed discards it:
// nothing more is written and no footer is added.
#pragma once

#include <memory>

#include "columnar/record_batch.hpp"
#include "columnar/schema.hpp"
#include "core/error.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace gridpack::parquet {

class FileWriter {
 public:
  // Takes over `file`, writes the leading magic and prepares one column
  // writer per field of `schema`.
  static Result<std::unique_ptr<FileWriter>> create(OutputFile file, SchemaPtr schema,
                                                    WriterSettings settings);

  virtual ~FileWriter() = default;

  // Adds the batch's rows. REQUIRES: the batch matches the writer's schema.
  virtual Status write_batch(const RecordBatch& batch) = 0;

  // Writes the open row group, the page index and the footer, and closes the
  // file. REQUIRES: close() has not been called before.
  virtual Status close() = 0;
};

}  // namespace gridpack::parquet
