// The body of the writer thread: the one thread that touches the output
// file.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "columnar/schema.hpp"
#include "convert/output_sink.hpp"
#include "convert/progress_sink.hpp"
#include "convert/sequenced_batch.hpp"
#include "convert/storage_pool.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack {

// What the converter tells its writer thread besides the batches.
// batches_sent and worker_error are set before the converter's batch sender
// closes, so the writer reads them only once the batch channel has closed;
// abandoned may be set at any time.
struct WriterControl {
  // How many batches were sent in all (one per chunk).
  std::atomic<std::uint64_t> batches_sent = 0;
  // The conversion failed upstream and will report its own error.
  std::atomic<bool> abandoned = false;
  // The first error a batch worker ended with: the cause of a missing batch.
  std::optional<Error> worker_error;
  // Footer entries the converter knows only once every cell is sent, which
  // the file gets after its settings' own.
  std::vector<parquet::KeyValue> closing_entries;
};

// What the writer thread works with: the batch channel's receiving end, the
// output path, the schema and the file's settings, where progress goes,
// what the converter tells it, the pools that written batches leave their
// storage in, what makes the output's sink and the caller's stop token. The
// references belong to the pipeline and outlive the writer.
struct BatchWriterContext {
  ChannelReceiver<SequencedBatch> batches;
  std::string output_path;
  SchemaPtr schema;
  const parquet::WriterSettings& settings;  // Row group size and footer entries included.
  ProgressSink& sink;
  const WriterControl& control;
  ColumnStoragePool& column_pool;       // Columns of batches written from rows.
  EncodedRowGroupPool& row_group_pool;  // Row groups appended as they came.
  const OutputSinkFactory& make_sink;
  std::stop_token stop;
};

// Makes the output's sink (for the output file, with the progress line
// "Removed leftover temporary file of an earlier run: <path>" for each
// temporary file of a killed run to the same output that it removed;
// convert/output_sink.hpp), then writes the batches
// received strictly in sequence order 0, 1, 2, ..., keeping early arrivals
// until their turn, and closes the file, with the control's closing
// entries in its footer, once the channel is closed. A batch a worker has encoded
// is appended as it is; one sent as rows is cut into row groups here.
// Reports a progress line per batch written and "Writer thread: finished."
// on success to the sink.
// If a batch never arrived (a gap before a batch that did, or fewer batches
// than the control says were sent), the error "Missing record batch {n}" is
// returned, with the worker's error from the control as its cause when
// there is one, and the file is dropped unclosed: it never reaches the
// output path, so that a conversion that lost rows leaves no file short of
// rows behind; batches left waiting also get a warning line.
// When the control says the conversion was abandoned, the writer stops
// taking batches, drops the file the same way and returns "Conversion
// abandoned"; when a stop is requested, it does the same and returns the
// interrupted error ("Interrupted").
Status run_batch_writer(BatchWriterContext context);

}  // namespace gridpack
