// The body of the writer thread: the one thread that touches the output
// file.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "columnar/schema.hpp"
#include "convert/column_storage_pool.hpp"
#include "convert/encoded_row_group_pool.hpp"
#include "convert/progress_sink.hpp"
#include "convert/sequenced_batch.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"
#include "parquet/metadata.hpp"

namespace gridpack {

// What the sheet converter tells its writer thread besides the batches.
// batches_sent and worker_error are set before the converter drops its batch
// sender, so the writer reads them only once the batch channel has closed;
// abandoned may be set at any time.
struct WriterControl {
  static constexpr std::uint64_t kUnknown = UINT64_MAX;

  // How many batches were sent in all (one per chunk).
  std::atomic<std::uint64_t> batches_sent = kUnknown;
  // The conversion failed upstream and will report its own error.
  std::atomic<bool> abandoned = false;
  // The first error a batch worker ended with: the cause of a missing batch.
  std::optional<Error> worker_error;
  // Where written batches leave their columns for reuse, when set.
  ColumnStoragePoolPtr column_pool;
  // Where appended row groups are left for reuse, when set.
  EncodedRowGroupPoolPtr row_group_pool;
};

// Creates the output file, then writes the batches received strictly in
// sequence order 0, 1, 2, ..., keeping early arrivals until their turn, and
// closes the file once the channel is closed. A batch a worker has encoded
// is appended as it is; one sent as rows is cut into row groups here.
// Reports a progress line per batch written and "Writer thread: finished."
// on success to `sink`.
// If a batch never arrived (a gap before a batch that did, or fewer batches
// than `control` says were sent), the error "Missing record batch {n}" is
// returned, with the worker's error from `control` as its cause when there
// is one, and the file is dropped unclosed: it never reaches the output
// path, so that a conversion that lost rows leaves no file short of rows
// behind; batches left waiting also get a warning line.
// When `control` says the conversion was abandoned, the writer stops taking
// batches, drops the file the same way and returns "Conversion abandoned".
// `footer_entries` go into the file's footer after "ARROW:schema".
Status run_batch_writer(ChannelReceiver<SequencedBatch> batch_receiver, std::string output_path,
                        SchemaPtr schema, std::uint64_t batch_size, ProgressSink& sink,
                        const WriterControl* control = nullptr,
                        std::vector<parquet::KeyValue> footer_entries = {});

}  // namespace gridpack
