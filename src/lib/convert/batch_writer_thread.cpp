#include "convert/batch_writer_thread.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <variant>

#include "parquet/file_writer.hpp"

namespace gridpack {

Status run_batch_writer(BatchWriterContext context) {
  auto output = context.make_sink(context.output_path, context.sink);
  if (!output) return fail(ErrorKind::output, "Failed to create output file", std::move(output).error());
  context.output_path.clear();
  context.output_path.shrink_to_fit();

  auto created = parquet::FileWriter::create(std::move(*output), context.schema, context.settings);
  if (!created) return fail("Failed to create parquet writer", std::move(created).error());
  std::unique_ptr<parquet::FileWriter> writer = std::move(*created);

  std::uint64_t expected_sequence = 0;
  std::uint64_t rows_written = 0;
  std::unordered_map<std::uint64_t, SequencedBatch> pending_batches;

  const WriterControl& control = context.control;
  const std::stop_token& stop = context.stop;
  const auto abandoned = [&control, &stop] {
    return control.abandoned.load(std::memory_order_acquire) || stop.stop_requested();
  };
  const auto write = [&writer](SequencedBatch& batch) -> Status {
    if (auto* group = std::get_if<parquet::EncodedRowGroup>(&batch.content)) {
      return writer->append_row_group(*group);
    }
    return writer->write_batch(std::get<RecordBatch>(batch.content));
  };
  // The written batch's storage goes back for the workers to fill again.
  const auto recycle = [&context](SequencedBatch& batch) {
    if (auto* group = std::get_if<parquet::EncodedRowGroup>(&batch.content)) {
      context.row_group_pool.give_back(std::move(*group));
    } else {
      give_back_columns(context.column_pool, std::move(std::get<RecordBatch>(batch.content)));
    }
  };
  while (auto received = context.batches.receive()) {
    if (abandoned()) break;
    if (received->sequence != expected_sequence) {
      const std::uint64_t sequence = received->sequence;
      pending_batches.insert_or_assign(sequence, std::move(*received));
      continue;
    }
    auto written = write(*received);
    if (!written) return fail("Failed to write record batch", std::move(written).error());
    rows_written += received->num_rows();
    context.sink.progress(fmt::format("Writer: wrote batch {} ({} rows). Total written: {}",
                                      received->sequence, received->num_rows(), rows_written));
    ++expected_sequence;
    recycle(*received);

    for (auto it = pending_batches.find(expected_sequence); it != pending_batches.end();
         it = pending_batches.find(expected_sequence)) {
      SequencedBatch buffered = std::move(it->second);
      pending_batches.erase(it);
      auto drained = write(buffered);
      if (!drained) return fail("Failed to write buffered batch", std::move(drained).error());
      rows_written += buffered.num_rows();
      context.sink.progress(fmt::format("Writer: wrote buffered batch {} ({} rows). Total written: {}",
                                expected_sequence, buffered.num_rows(), rows_written));
      ++expected_sequence;
      recycle(buffered);
    }
  }
  context.batches.close();
  // The channel also closes when a failed conversion drops its converter;
  // closing the file then would leave a valid file short of rows.
  if (stop.stop_requested()) return unexpected<Error>(Error::interrupted());
  if (abandoned()) return fail("Conversion abandoned");

  // A batch numbered past the written ones means one before it never came,
  // and so does a count of batches sent past the written ones: their rows
  // are missing from the file.
  const std::uint64_t batches_sent = control.batches_sent.load(std::memory_order_acquire);
  const bool batch_missing = expected_sequence < batches_sent ||
                             std::any_of(pending_batches.begin(), pending_batches.end(),
                                         [&](const auto& entry) { return entry.first > expected_sequence; });
  if (!pending_batches.empty()) {
    context.sink.warning("Warning: Writer finished with buffered batches remaining!");
    pending_batches.clear();
  }

  // Rows are missing: the writer is dropped unclosed, so that no footer
  // makes the file look complete.
  if (batch_missing) {
    std::string message = fmt::format("Missing record batch {}", expected_sequence);
    if (control.worker_error) return fail(std::move(message), *control.worker_error);
    return fail(std::move(message));
  }
  for (const parquet::KeyValue& entry : control.closing_entries) writer->add_footer_entry(entry);
  GRIDPACK_TRY(writer->close());
  context.sink.progress("Writer thread: finished.");
  return {};
}

}  // namespace gridpack
