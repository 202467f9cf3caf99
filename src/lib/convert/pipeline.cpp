#include "convert/pipeline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "platform/thread.hpp"

namespace gridpack {
namespace {

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Workers that may be busy at once: as asked, else one per processor, at
// least one and no more than there are workers.
std::size_t busy_slots_for(std::optional<std::size_t> asked) {
  const std::size_t wanted = asked ? *asked : std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(wanted, 1, SharedChunkReceiver::kMaxBusy);
}

}  // namespace

Pipeline::Pipeline(PipelineSetup setup, ProgressSink& sink)
    : sink_(sink),
      busy_slots_(busy_slots_for(setup.busy_slots)),
      first_column_(setup.first_column),
      date1904_(setup.date1904),
      output_path_(std::move(setup.output_path)),
      make_sink_(setup.make_sink ? std::move(setup.make_sink) : output_file_sinks()),
      stop_(std::move(setup.stop)),
      settings_(std::move(setup.settings)),
      chunk_receiver_(ChannelReceiver<CellChunk>(), static_cast<std::ptrdiff_t>(busy_slots_)),
      chunk_pool_(1 + busy_slots_) {
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(kChannelCapacity);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(kChannelCapacity);
  chunk_sender_.emplace(std::move(chunk_tx));
  chunk_receiver_.receiver = std::move(chunk_rx);
  batch_sender_.emplace(std::move(batch_tx));
  batch_receiver_.emplace(std::move(batch_rx));
}

Pipeline::~Pipeline() { stop(); }

Status Pipeline::start_workers(SchemaPtr schema) {
  schema_ = std::move(schema);
  workers_.reserve(kWorkerCount);
  for (std::size_t slot = 0; slot < static_cast<std::size_t>(kWorkerCount); ++slot) {
    BatchWorkerContext context{chunk_receiver_, *batch_sender_, schema_,         first_column_, settings_,
                               chunk_pool_,     column_pool_,   row_group_pool_, workspaces_,  date1904_};
    workers_running_.fetch_add(1);
    Result<std::jthread> worker =
        spawn_thread(fmt::format("gp-worker-{}", slot), [this, slot, context = std::move(context)]() mutable {
          run_worker(slot, std::move(context));
        });
    if (!worker) {
      // The body never runs, so it never counts itself out.
      worker_ended();
      return gridpack::unexpected(std::move(worker).error());
    }
    workers_.push_back(std::move(*worker));
  }
  return {};
}

Status Pipeline::start_writer() {
  BatchWriterContext context{std::move(*batch_receiver_), output_path_,    schema_,
                             settings_,                   sink_,           writer_control_,
                             column_pool_,                row_group_pool_, make_sink_,
                             stop_};
  batch_receiver_.reset();
  GRIDPACK_ASSIGN_OR_RETURN(writer_,
                            spawn_thread("gp-writer", [this, context = std::move(context)]() mutable {
                              run_writer(std::move(context));
                            }));
  return {};
}

void Pipeline::run_worker(std::size_t slot, BatchWorkerContext context) {
  name_this_thread(fmt::format("gp-worker-{}", slot));
  Status result;
  try {
    result = run_batch_worker(std::move(context));
  } catch (const std::bad_alloc&) {
    result = gridpack::unexpected<Error>(
        Error::out_of_memory(fmt::format("building a record batch on thread gp-worker-{}", slot)));
  } catch (...) {
    const std::string text =
        fmt::format("batch worker ended abnormally: {}", exception_text(std::current_exception()));
    sink_.warning(text);
    result = fail(text);
  }
  worker_results_[slot] = std::move(result);
  worker_ended();
}

void Pipeline::worker_ended() {
  // A worker that ends while chunks may still come hands none back from now
  // on: the converter must not wait for its chunks.
  chunk_pool_.stop_limiting();
  if (workers_running_.fetch_sub(1) == 1) close_chunk_receiver();
}

void Pipeline::close_chunk_receiver() {
  // A worker waiting for a chunk holds the mutex until a chunk or the closed
  // sender wakes it.
  std::lock_guard lock(chunk_receiver_.mutex);
  chunk_receiver_.receiver.close();
}

void Pipeline::run_writer(BatchWriterContext context) {
  name_this_thread("gp-writer");
  try {
    writer_status_ = run_batch_writer(std::move(context));
    writer_ended_abnormally_ = false;
  } catch (const std::bad_alloc&) {
    writer_status_ =
        gridpack::unexpected<Error>(Error::out_of_memory("writing the output file on thread gp-writer"));
    writer_ended_abnormally_ = false;
  } catch (...) {
    writer_diagnostic_ = exception_text(std::current_exception());
  }
}

void Pipeline::stop() {
  // The writer reads this once the batch channel has closed, which happens
  // below at the earliest.
  if (writer_.joinable()) writer_control_.abandoned.store(true, std::memory_order_release);
  chunk_sender_.reset();
  // Chunks no worker has taken yet are dropped: their batches would only be
  // thrown away.
  close_chunk_receiver();
  batch_sender_.reset();
  batch_receiver_.reset();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  if (writer_.joinable()) writer_.join();
}

std::optional<Error> Pipeline::first_worker_error() const {
  for (const Status& result : worker_results_) {
    if (!result) return result.error();
  }
  return std::nullopt;
}

Status Pipeline::workers_gone() {
  // Every worker has ended, so the conversion is over: the threads are
  // stopped here, and what ended them becomes the cause. A worker that met
  // an error of its own ended with it; otherwise the workers ended because
  // the writer had gone, and the writer's error is why.
  stop();
  std::optional<Error> cause = first_worker_error();
  if (!cause && !writer_ended_abnormally_ && !writer_status_) cause = writer_status_.error();
  if (cause) return fail("Worker channel closed", std::move(*cause));
  return fail("Worker channel closed");
}

Status Pipeline::finish(std::uint64_t batches_sent, std::vector<parquet::KeyValue> closing_entries) {
  if (stop_requested()) {
    stop();
    return unexpected<Error>(Error::interrupted());
  }
  chunk_sender_.reset();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }

  // These are read by the writer only once the batch channel has closed,
  // which the reset of the converter's batch sender below completes.
  writer_control_.worker_error = first_worker_error();
  writer_control_.closing_entries = std::move(closing_entries);
  writer_control_.batches_sent.store(batches_sent, std::memory_order_release);
  batch_sender_.reset();
  batch_receiver_.reset();

  if (!writer_.joinable()) return {};
  writer_.join();
  if (writer_ended_abnormally_) {
    return gridpack::unexpected<Error>(
        Error::internal(fmt::format("writer thread ended abnormally: {}", writer_diagnostic_)));
  }
  return std::move(writer_status_);
}

}  // namespace gridpack
