// The plumbing of one conversion between its threads, in one object: the
// chunk channel and the busy slots, the batch channel, the storage pools,
// the one set of writer settings, and the threads themselves.
//
//   converter ──chunk channel──▶ 8 batch workers ──batch channel──▶ writer ──▶ file
//       ▲     (16, busy slots)         │  ▲                (16)       │
//       └──────── chunk pool ◀─────────┘  └── column / row group pools ◀┘
//
// What travels forward and what comes back: the converter fills chunks
// taken from the chunk pool and sends them; a worker takes a chunk only
// while it holds a busy slot, builds its batch (in columns, or encoded as a
// row group in a workspace from the workspace pool), hands the chunk back
// to the chunk pool and sends the batch on; the writer writes batches in
// sequence order and leaves their storage in the column or row group pool
// for the workers. The chunk pool bounds memory: at most one chunk more
// than there are busy slots exists at once, so the converter waits for a
// worker to hand one back.
//
// The workers and the writer each run over one context made from this
// object (BatchWorkerContext, BatchWriterContext), whose references stay
// valid because the object joins every thread it started before it is
// gone. Used by the converter's thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "columnar/schema.hpp"
#include "convert/batch_worker.hpp"
#include "convert/batch_workspace.hpp"
#include "convert/batch_writer_thread.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/output_sink.hpp"
#include "convert/progress_sink.hpp"
#include "convert/sequenced_batch.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "convert/storage_pool.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack {

// Where the batches go and how they are cut, fixed before any thread starts.
struct PipelineSetup {
  std::uint32_t first_column = 0;  // The sheet column of the batches' first.
  // Workers that may build batches at once: one per processor when unset.
  // At least 1; more than kWorkerCount gives kWorkerCount.
  std::optional<std::size_t> busy_slots;
  std::string output_path;
  parquet::WriterSettings settings;  // The output file's, footer entries included.
  // What makes the output's sink: the output file at output_path when empty.
  OutputSinkFactory make_sink;
  // A stop requested here cancels the conversion: the writer stops taking
  // batches and drops its output, and finish() fails with "Interrupted".
  std::stop_token stop;
  // Whether the workbook counts dates in the 1904 system: the workers read
  // the serials of date and time columns by it.
  bool date1904 = false;
};

class Pipeline {
 public:
  static constexpr std::size_t kChannelCapacity = 16;
  // One worker for each busy slot there can be.
  static constexpr int kWorkerCount = SharedChunkReceiver::kMaxBusy;

  // Makes the channels and the pools; starts no thread. Progress lines and
  // warnings of the threads go to `sink`. REQUIRES: `sink` outlives the
  // pipeline; setup.settings.max_row_group_rows >= 1.
  Pipeline(PipelineSetup setup, ProgressSink& sink);

  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Stops every thread as stop() does.
  ~Pipeline();

  // A chunk to fill: one handed back by a worker, else one made by
  // `make`; waits while as many chunks exist as the pool allows.
  template <typename Make>
  CellChunk take_chunk(Make&& make) {
    return chunk_pool_.take_or_make(std::forward<Make>(make));
  }

  // Whether the caller asked the conversion to stop.
  bool stop_requested() const { return stop_.stop_requested(); }

  // Whether chunks can still be sent: not after finish() or stop().
  bool accepts_chunks() const { return chunk_sender_.has_value(); }

  // Sends a filled chunk to the workers, waiting while the channel is full.
  // False when every worker has ended. REQUIRES: accepts_chunks().
  bool send_chunk(CellChunk chunk) { return chunk_sender_->send(std::move(chunk)); }

  // Starts the eight batch workers over batches of `schema`, one column per
  // field from the first column on. Fails with an out-of-memory error when
  // a thread cannot be started (those already started are stopped by
  // stop()). REQUIRES: called once.
  Status start_workers(SchemaPtr schema);

  // Starts the writer thread, which creates the output file. REQUIRES:
  // start_workers succeeded; called once.
  Status start_writer();

  // Closes the chunk channel, waits for the workers, tells the writer how
  // many batches were sent, the first worker error and `closing_entries`
  // (footer entries known only now, written after the settings' own),
  // closes the batch channel and returns the writer's result: an internal
  // error when the writer thread ended abnormally, success when it never
  // started. When a stop was requested, stops every thread instead, as
  // stop() does, and returns "Interrupted".
  Status finish(std::uint64_t batches_sent, std::vector<parquet::KeyValue> closing_entries = {});

  // Stops the threads and returns "Worker channel closed", wrapping what
  // ended the workers: a worker's own error, else the writer's. REQUIRES:
  // a chunk send failed, so every worker has ended.
  Status workers_gone();

  // Tells a running writer the conversion is abandoned (so it leaves no
  // complete-looking file), closes every channel end the pipeline holds,
  // dropping chunks no worker has taken, and joins every thread.
  void stop();

 private:
  // The thread bodies: each runs its part's body over its context and keeps
  // what it ended with, turning an exception into an error value.
  void run_worker(std::size_t slot, BatchWorkerContext context);
  void run_writer(BatchWriterContext context);
  // Afterwards a worker has ended: the converter must not wait for chunks
  // it would hand back, and once the last has ended, sends fail.
  void worker_ended();
  void close_chunk_receiver();
  // The first error a batch worker ended with. REQUIRES: the workers joined.
  std::optional<Error> first_worker_error() const;

  ProgressSink& sink_;
  const std::size_t busy_slots_;
  const std::uint32_t first_column_;
  const bool date1904_;
  const std::string output_path_;
  const OutputSinkFactory make_sink_;
  const std::stop_token stop_;
  const parquet::WriterSettings settings_;  // The one copy the workers and the writer share.
  SchemaPtr schema_;                        // Set when the workers start.

  std::optional<ChannelSender<CellChunk>> chunk_sender_;
  SharedChunkReceiver chunk_receiver_;  // The workers' end, with the busy slots.
  std::optional<ChannelSender<SequencedBatch>> batch_sender_;      // The converter's own, until finish.
  std::optional<ChannelReceiver<SequencedBatch>> batch_receiver_;  // Until the writer starts.

  // As many chunks as may be filled and built at once: one being filled and
  // one per busy worker. A chunk sent while every busy worker is at work
  // waits in the channel, and the next one is filled once a worker is done.
  ChunkBufferPool chunk_pool_;
  ColumnStoragePool column_pool_;
  EncodedRowGroupPool row_group_pool_;
  BatchWorkspacePool workspaces_;

  std::vector<std::jthread> workers_;
  // What each worker ended with, written by that worker only and read once
  // the workers are joined.
  std::vector<Status> worker_results_ = std::vector<Status>(kWorkerCount);
  std::atomic<int> workers_running_ = 0;
  std::jthread writer_;
  // Set before the converter's batch sender closes (or, abandoned, at any
  // time); read by the writer.
  WriterControl writer_control_;
  // What the writer thread left behind, read once it is joined.
  Status writer_status_;
  bool writer_ended_abnormally_ = true;  // Until its body returns normally.
  std::string writer_diagnostic_;
};

}  // namespace gridpack
