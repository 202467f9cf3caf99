#include "convert/sheet_converter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <unordered_map>
#include <utility>

#include "columnar/schema.hpp"
#include "convert/batch_worker.hpp"
#include "convert/batch_writer_thread.hpp"
#include "core/dcheck.hpp"
#include "platform/thread.hpp"

namespace gridpack {

// What the writer thread leaves behind for finish(): its result, or the
// note that it ended abnormally.
struct WriterOutcome {
  Status status;
  bool ended_abnormally = true;  // Until the body returns normally.
  std::string diagnostic;
  // Set when the converter is dropped without a successful finish, or by
  // finish with the count of batches sent, before the converter's batch
  // sender closes, so the writer sees it once the batches stop.
  WriterControl control;
};

// What each batch worker ended with, one slot per worker, written by that
// worker only and read by the converter once the workers are joined.
struct WorkerOutcomes {
  std::vector<Status> results = std::vector<Status>(SheetConverter::kWorkerCount);
};

namespace {

// A chunk buffer is first reserved for at most this many cells; it grows as
// cells arrive, so memory follows the cells buffered, not the extent.
constexpr std::size_t kInitialChunkReservation = 1 << 16;

// Chunks of one sheet differ a little in size: sized exactly like the last,
// the next would often outgrow its buffers by a few bytes and double them.
std::size_t with_headroom(std::size_t size) { return size + size / 8; }

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

std::vector<std::string> make_column_names(const std::map<std::uint32_t, std::string>& header_cells,
                                           std::uint64_t column_count, std::uint32_t first_column) {
  std::vector<std::string> names;
  names.reserve(column_count);
  for (std::uint64_t i = 0; i < column_count; ++i) {
    const auto col = static_cast<std::uint32_t>(first_column + i);
    auto it = header_cells.find(col);
    std::string name = it == header_cells.end() ? std::string() : it->second;
    if (name.empty()) name = fmt::format("Field_{}", i);
    names.push_back(std::move(name));
  }
  std::unordered_map<std::string, std::int32_t> seen;
  for (auto& name : names) {
    const std::int32_t count = ++seen[name];
    if (count >= 2) name = fmt::format("{}_{}", name, count);
  }
  return names;
}

Result<std::unique_ptr<SheetConverter>> SheetConverter::create(const ConversionConfig& config,
                                                               const SheetExtent& extent, ProgressSink& sink,
                                                               const SharedStringTable* strings, bool date1904) {
  sink.progress(fmt::format("Sheet dimensions: rows {}-{}, cols {}-{}", extent.first_row, extent.last_row,
                            extent.first_col, extent.last_col));
  if (date1904) sink.progress("Date system: 1904 (serial 0 is 1904-01-01)");
  if (config.batch_size == 0) return fail("Batch size must be greater than 0");
  std::unique_ptr<SheetConverter> converter(new SheetConverter(config, extent, sink, strings));
  // Serials of the 1900 system are the default a reader assumes: only the
  // other system is written down, so such files keep their bytes.
  if (date1904) converter->footer_entries_.push_back(parquet::KeyValue{"gridpack.date_system", "1904"});
  return converter;
}

SheetConverter::SheetConverter(const ConversionConfig& config, const SheetExtent& extent, ProgressSink& sink,
                               const SharedStringTable* strings)
    : sink_(&sink),
      strings_(strings),
      output_path_(config.output_path),
      column_count_(static_cast<std::uint32_t>(extent.last_col - extent.first_col + 1u)),
      batch_size_(config.batch_size),
      header_row_(static_cast<std::uint32_t>(extent.first_row +
                                             static_cast<std::uint32_t>(config.skip_rows))),
      first_column_(extent.first_col) {
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(kChannelCapacity);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(kChannelCapacity);
  chunk_sender_.emplace(std::move(chunk_tx));
  // Workers that may be busy at once: one per processor, but no more than
  // there are workers.
  const std::ptrdiff_t busy_workers =
      std::min<std::ptrdiff_t>(kWorkerCount, SharedChunkReceiver::processor_slots());
  shared_chunk_receiver_ = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx), busy_workers);
  buffer_pool_ = std::make_shared<ChunkBufferPool>(1 + static_cast<std::size_t>(busy_workers));
  batch_sender_.emplace(std::move(batch_tx));
  batch_receiver_.emplace(std::move(batch_rx));
  cell_buffer_ = buffer_pool_->take([this] { return fresh_chunk_buffer(); });
}

SheetConverter::~SheetConverter() { stop_threads(); }

void SheetConverter::stop_threads() {
  // The writer reads this once the batch channel has closed, which happens
  // below at the earliest.
  if (writer_outcome_ && writer_handle_.joinable()) {
    writer_outcome_->control.abandoned.store(true, std::memory_order_release);
  }
  chunk_sender_.reset();
  shared_chunk_receiver_.reset();
  if (const SharedChunkReceiverPtr receiver = workers_chunk_receiver_.lock()) {
    // Chunks no worker has taken yet are dropped: their batches would only
    // be thrown away. A worker waiting for a chunk holds the mutex until the
    // closed sender wakes it.
    std::lock_guard lock(receiver->mutex);
    receiver->receiver.close();
  }
  batch_sender_.reset();
  batch_receiver_.reset();
  for (auto& worker : worker_handles_) {
    if (worker.joinable()) worker.join();
  }
  if (writer_handle_.joinable()) writer_handle_.join();
}

std::optional<Error> SheetConverter::first_worker_error() const {
  if (!worker_outcomes_) return std::nullopt;
  for (const Status& result : worker_outcomes_->results) {
    if (!result) return result.error();
  }
  return std::nullopt;
}

CellChunk SheetConverter::fresh_chunk_buffer() const {
  CellChunk chunk;
  chunk.cells.reserve(chunk_reservation());
  chunk.runs.reserve(with_headroom(last_chunk_runs_));
  chunk.carried.reserve(with_headroom(last_chunk_bytes_));
  return chunk;
}

std::size_t SheetConverter::chunk_reservation() const {
  const std::uint64_t full = column_count_ * batch_size_;  // May wrap; only a hint.
  const std::size_t bound =
      last_chunk_cells_ != 0 ? with_headroom(last_chunk_cells_) : kInitialChunkReservation;
  if (full / std::max<std::uint64_t>(batch_size_, 1) != column_count_) return bound;
  return static_cast<std::size_t>(std::min<std::uint64_t>(full, bound));
}

Status SheetConverter::process_cell(std::uint32_t row, std::uint32_t col, std::string_view text) {
  // No column can hold a text this long; a chunk could not carry it either.
  if (text.size() >= CellChunk::kMaxRunBytes) [[unlikely]] {
    return fail("Text column too large for 32-bit offsets");
  }
  return take_cell(row, col, text);
}

Status SheetConverter::process_cell(std::uint32_t row, std::uint32_t col, SharedStringRef ref) {
  GRIDPACK_DCHECK(strings_ != nullptr && ref.index < strings_->size());
  return take_cell(row, col, ref);
}

std::string_view SheetConverter::text_of(SharedStringRef ref) const { return (*strings_)[ref.index]; }

template <typename Carried>
Status SheetConverter::take_cell(std::uint32_t row, std::uint32_t col, Carried carried) {
  if (header_done_) {
    if (row != current_row_) {
      const bool back_to_earlier_row = row < *current_row_;
      ++rows_in_chunk_;
      current_row_ = row;
      ++total_rows_;
      if (rows_in_chunk_ >= batch_size_) GRIDPACK_TRY(send_chunk());
      // This row goes into the chunk being filled: from it on, batches may
      // fall short of batch-size rows.
      if (back_to_earlier_row) rows_ascending_ = false;
    }
    cell_buffer_.append(row, col, carried);
    return {};
  }

  if (row == header_row_) {
    header_row_has_cells_ = true;
  } else if (row > header_row_ && !first_row_after_header_) {
    first_row_after_header_ = row;
  }
  if (current_row_ && row != *current_row_) {
    if (*current_row_ == header_row_) {
      GRIDPACK_TRY(complete_header());
      cell_buffer_.append(row, col, carried);
      current_row_ = row;
      return {};
    }
    header_cells_.clear();
  }
  current_row_ = row;
  header_cells_.insert_or_assign(col, std::string(text_of(carried)));
  return {};
}

Status SheetConverter::complete_header() {
  const std::vector<std::string> names = make_column_names(header_cells_, column_count_, first_column_);
  sink_->progress(fmt::format("Found headers: {} columns", names.size()));
  SchemaPtr schema = make_utf8_schema(names);
  header_cells_.clear();
  header_done_ = true;

  // The workers own the chunk receiver: once every one of them has ended,
  // sending fails. The converter only watches it, to close it when dropped.
  SharedChunkReceiverPtr chunks = std::move(shared_chunk_receiver_);
  workers_chunk_receiver_ = chunks;
  writer_outcome_ = std::make_shared<WriterOutcome>();
  worker_outcomes_ = std::make_shared<WorkerOutcomes>();
  auto column_pool = std::make_shared<ColumnStoragePool>();
  writer_outcome_->control.column_pool = column_pool;
  // The workers encode with the writer's settings; a batch size the writer
  // refuses (0) has no settings, and its batches are left as rows.
  std::shared_ptr<const RowGroupEncoding> encoding;
  if (batch_size_ > 0) {
    auto row_group_pool = std::make_shared<EncodedRowGroupPool>();
    writer_outcome_->control.row_group_pool = row_group_pool;
    encoding = std::make_shared<const RowGroupEncoding>(
        RowGroupEncoding{parquet::build_writer_settings(batch_size_), std::move(row_group_pool),
                         std::make_shared<BatchWorkspacePool>()});
  }
  worker_handles_.reserve(kWorkerCount);
  for (int i = 0; i < kWorkerCount; ++i) {
    GRIDPACK_ASSIGN_OR_RETURN(
        std::jthread worker,
        spawn_thread(fmt::format("gp-worker-{}", i), [chunks, batches = *batch_sender_, schema, column_count = column_count_,
                      first_column = first_column_, pool = buffer_pool_, column_pool, encoding, sink = sink_,
                      outcome = worker_outcomes_, slot = static_cast<std::size_t>(i)]() mutable {
          name_this_thread(fmt::format("gp-worker-{}", slot));
          Status result;
          try {
            result = run_batch_worker(std::move(chunks), std::move(batches), std::move(schema), column_count,
                                      first_column, pool, std::move(column_pool),
                                      std::move(encoding));
          } catch (const std::bad_alloc&) {
            result = unexpected<Error>(
                Error::out_of_memory(fmt::format("building a record batch on thread gp-worker-{}", slot)));
          } catch (...) {
            const std::string text =
                fmt::format("batch worker ended abnormally: {}", exception_text(std::current_exception()));
            sink->warning(text);
            result = fail(text);
          }
          outcome->results[slot] = std::move(result);
          // A worker that ends while chunks may still come hands none back
          // from now on: the converter must not wait for its chunks.
          pool->stop_limiting();
        }));
    worker_handles_.push_back(std::move(worker));
  }

  GRIDPACK_ASSIGN_OR_RETURN(
      writer_handle_,
      spawn_thread("gp-writer", [outcome = writer_outcome_, receiver = std::move(*batch_receiver_), path = output_path_, schema,
                    batch_size = batch_size_, sink = sink_, footer_entries = footer_entries_]() mutable {
        name_this_thread("gp-writer");
        try {
          outcome->status =
              run_batch_writer(std::move(receiver), std::move(path), std::move(schema), batch_size, *sink,
                               &outcome->control, std::move(footer_entries));
          outcome->ended_abnormally = false;
        } catch (const std::bad_alloc&) {
          outcome->status = unexpected<Error>(Error::out_of_memory("writing the output file on thread gp-writer"));
          outcome->ended_abnormally = false;
        } catch (...) {
          outcome->diagnostic = exception_text(std::current_exception());
        }
      }));
  batch_receiver_.reset();
  return {};
}

Status SheetConverter::send_chunk(bool last) {
  if (!chunk_sender_) return {};
  CellChunk chunk = std::move(cell_buffer_);
  cell_buffer_ = CellChunk();
  chunk.sequence = next_sequence_;
  chunk.strings = strings_;
  chunk.whole_row_group = rows_ascending_;
  if (!chunk.cells.empty()) {
    last_chunk_cells_ = chunk.cells.size();
    last_chunk_runs_ = chunk.runs.size();
    last_chunk_bytes_ = chunk.carried.size();
  }
  if (!chunk_sender_->send(std::move(chunk))) return worker_channel_closed();
  ++next_sequence_;
  rows_in_chunk_ = 0;
  // Storage handed back by a worker is reused as it is; fresh storage is
  // sized like the last chunk, so that filling it rarely reallocates.
  if (!last) cell_buffer_ = buffer_pool_->take([this] { return fresh_chunk_buffer(); });
  return {};
}

Status SheetConverter::worker_channel_closed() {
  // Every worker has ended, so the conversion is over: the threads are
  // stopped here, and what ended them becomes the cause. A worker that met
  // an error of its own ended with it; otherwise the workers ended because
  // the writer had gone, and the writer's error is why.
  stop_threads();
  std::optional<Error> cause = first_worker_error();
  if (!cause && writer_outcome_ && !writer_outcome_->ended_abnormally && !writer_outcome_->status) {
    cause = writer_outcome_->status.error();
  }
  if (cause) return fail("Worker channel closed", std::move(*cause));
  return fail("Worker channel closed");
}

Status SheetConverter::finish() {
  GRIDPACK_DCHECK(!finish_called_);
  finish_called_ = true;
  // Rows after a header row without cells would be dropped without a word.
  if (!header_done_ && !header_row_has_cells_ && first_row_after_header_) {
    return fail(fmt::format("Header row {} has no cells; the first later row with cells is {}",
                            header_row_, *first_row_after_header_));
  }
  if (!header_done_) {
    // No data row followed the header row: the file is still written, with
    // the header's column names and no rows, so that success always leaves
    // a file at the output path. The cells kept are the header row's only
    // when it was the last row with cells.
    if (current_row_ != header_row_) header_cells_.clear();
    GRIDPACK_TRY(complete_header());
  }
  if (!cell_buffer_.empty()) GRIDPACK_TRY(send_chunk(/*last=*/true));
  chunk_sender_.reset();
  shared_chunk_receiver_.reset();

  for (auto& worker : worker_handles_) worker.join();

  // Both are read by the writer only once the batch channel has closed,
  // which the reset of the converter's batch sender below completes.
  if (writer_outcome_) {
    writer_outcome_->control.worker_error = first_worker_error();
    writer_outcome_->control.batches_sent.store(next_sequence_, std::memory_order_release);
  }
  batch_sender_.reset();
  batch_receiver_.reset();

  if (!writer_handle_.joinable()) return {};
  writer_handle_.join();
  if (writer_outcome_->ended_abnormally) {
    return unexpected<Error>(
        Error::fatal(fmt::format("writer thread ended abnormally: {}", writer_outcome_->diagnostic)));
  }
  return std::move(writer_outcome_->status);
}

}  // namespace gridpack
