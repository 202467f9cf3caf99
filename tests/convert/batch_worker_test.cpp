/*
 * Runs batch workers over real channels: chunks go in through a shared receiver, and each comes
 * out under its own sequence number, either as a record batch or, if marked as a whole row group,
 * already encoded. A worker finishes when the chunk channel is closed and drained, when a send
 * fails, or when a batch fails to build. So the tests take care over who still holds a sender, as
 * one left open would keep a receiver waiting. Pools and settings live in WorkerStorage, which
 * must outlive the workers.
 */
#include "convert/batch_worker.hpp"
#include "convert/chunk_of.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "convert/batch_builder.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/row_group_encoder.hpp"
#include "platform/output_file.hpp"

namespace gridpack {
namespace {

using test_support::chunk_of;
using test_support::shared_cell;
using test_support::table_of;
using test_support::TestCell;

// What the workers of a test share besides their channels: the settings
// and the pools a pipeline would own.
struct WorkerStorage {
  parquet::WriterSettings settings = parquet::build_writer_settings(100);
  ChunkBufferPool chunk_pool;
  ColumnStoragePool column_pool;
  EncodedRowGroupPool row_group_pool;
  BatchWorkspacePool workspaces;

  // The sender is taken by value, so each context owns one: passing an lvalue gives the worker a
  // copy, while moving leaves the caller without a sender.
  BatchWorkerContext context(SharedChunkReceiver& chunks, ChannelSender<SequencedBatch> batches,
                             SchemaPtr schema, std::uint32_t first_column = 0) {
    return BatchWorkerContext{chunks,     std::move(batches), std::move(schema), first_column, settings,
                              chunk_pool, column_pool,        row_group_pool,    workspaces};
  }
};

// Eight workers sharing as many busy slots as the parameter: a slot that a
// worker failed to give back would leave the run hanging.
class BatchWorkersWithBusySlots : public ::testing::TestWithParam<std::ptrdiff_t> {};

// Producer, workers and this thread run at the same time. Batches may arrive in any order, so they
// are gathered in a map by sequence and checked once all threads are done.
TEST_P(BatchWorkersWithBusySlots, EightWorkersTurnEveryChunkIntoABatchWithItsSequence) {
  constexpr int kChunks = 200;
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(16);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(16);
  auto shared = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx), GetParam());
  const SchemaPtr schema = make_utf8_schema({"a", "b"});
  WorkerStorage storage;

  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) {
    // The context is made here, on the test's thread, and moved into the worker's call, which is
    // why the lambda is mutable.
    workers.emplace_back([&storage, context = storage.context(*shared, batch_tx, schema)]() mutable {
      EXPECT_TRUE(run_batch_worker(std::move(context)).has_value());
    });
  }
  // The workers hold copies of this sender. Without the close, the receive loop below would wait
  // forever after the last worker had finished.
  batch_tx.close();

  // The only chunk sender moves into this thread and goes away with it. That closes the channel
  // and lets the workers end, so no explicit close is needed.
  std::thread producer([tx = std::move(chunk_tx)]() mutable {
    for (int s = 0; s < kChunks; ++s) {
      CellChunk chunk;
      chunk.sequence = static_cast<std::uint64_t>(s);
      // Chunk s holds s % 5 + 1 rows, each tagged with its chunk number.
      for (int r = 0; r <= s % 5; ++r) chunk.append(static_cast<std::uint32_t>(r), 0, std::to_string(s));
      ASSERT_TRUE(tx.send(std::move(chunk)));
    }
  });

  std::map<std::uint64_t, RecordBatch> received;
  // Receiving has to come before the joins: with nobody emptying the batch channel, workers could
  // block on a full one and never finish.
  while (auto batch = batch_rx.receive()) {
    // emplace refuses a key it already holds, so a repeated sequence shows up as false.
    EXPECT_TRUE(received.emplace(batch->sequence, std::move(std::get<RecordBatch>(batch->content))).second)
        << "sequence " << batch->sequence << " delivered twice";
  }
  producer.join();
  for (auto& w : workers) w.join();

  // 200 distinct sequences, each below 200, can only be 0 to 199 with none lost.
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kChunks));
  for (const auto& [sequence, batch] : received) {
    ASSERT_LT(sequence, static_cast<std::uint64_t>(kChunks));
    // Chunk 7, for example, has 7 % 5 + 1 = 3 rows, each with the text "7" in the first column. No
    // cell is ever put in the second, so it must read as null.
    EXPECT_EQ(batch.num_rows(), sequence % 5 + 1);
    EXPECT_EQ(batch.column(0).value(0), std::to_string(sequence));
    EXPECT_TRUE(batch.column(1).is_null(0));
  }
}

// One slot makes the eight workers take turns, three leaves most of them waiting, and kMaxBusy is
// the receiver's own limit.
INSTANTIATE_TEST_SUITE_P(Slots, BatchWorkersWithBusySlots,
                         ::testing::Values(1, 3, SharedChunkReceiver::kMaxBusy),
                         ::testing::PrintToStringParamName());

TEST(BatchWorkers, WorkerStopsQuietlyWhenTheWriterIsGone) {
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(1);
  // Closed before the worker starts, so its very first send fails.
  batch_rx.close();
  // One busy slot: a worker that kept it on the way out would block the next.
  auto shared = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx), 1);
  ASSERT_TRUE(chunk_tx.send(chunk_of(0, {{0, 0, "x"}})));
  ASSERT_TRUE(chunk_tx.send(chunk_of(1, {{1, 0, "y"}})));
  WorkerStorage storage;
  // The chunk sender is still open here, so a worker that carried on after the failed send would
  // wait for more chunks and this call would not return.
  auto status = run_batch_worker(storage.context(*shared, batch_tx, make_utf8_schema({"a"})));
  EXPECT_TRUE(status.has_value());
  // try_acquire does not block, so a slot that was kept fails the test instead of hanging it.
  ASSERT_TRUE(shared->busy_slots.try_acquire());
  shared->busy_slots.release();
  // The worker stopped at its first failed send and left the next chunk queued.
  std::lock_guard lock(shared->mutex);
  // Closing first means the receive below returns empty, not waits, if the worker took the second
  // chunk after all.
  chunk_tx.close();
  auto left = shared->receiver.receive();
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->sequence, 1u);
}

// A column's texts past this executable's 64 KiB per column and batch are
// refused whether the batch is built as rows or encoded as a row group.
TEST(BatchWorkers, WorkerEndsWithTheErrorOfABatchThatFailsToBuild) {
  for (const bool whole_row_group : {false, true}) {
    SCOPED_TRACE(whole_row_group ? "encoded" : "as rows");
    auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
    auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(4);
    auto shared = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx));
    // Either text alone fits; together they make 80 KiB in one column.
    CellChunk chunk = chunk_of(0, {{0, 0, std::string(40 * 1024, 'x')}, {1, 0, std::string(40 * 1024, 'y')}});
    chunk.whole_row_group = whole_row_group;
    ASSERT_TRUE(chunk_tx.send(std::move(chunk)));
    chunk_tx.close();
    WorkerStorage storage;
    // The sender is moved into the worker, so the channel closes when the worker ends and the
    // receive below can report that nothing was sent.
    auto status = run_batch_worker(storage.context(*shared, std::move(batch_tx), make_utf8_schema({"a"})));
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().chain(),
              "Failed to create record batch: Text column too large for 32-bit offsets");
    EXPECT_FALSE(batch_rx.receive().has_value());
  }
}

// The file of the one row group `group`.
std::string file_of(const SchemaPtr& schema, const parquet::WriterSettings& settings,
                    const parquet::EncodedRowGroup& group, const std::string& name) {
  const std::string path = ::testing::TempDir() + "gridpack_worker_" + name + ".parquet";
  auto writer = parquet::FileWriter::create(*OutputFile::create(path), schema, settings);
  EXPECT_TRUE(writer.has_value());
  EXPECT_TRUE((*writer)->append_row_group(group).has_value());
  // The file must be closed before it is read back, since Parquet keeps its metadata in a footer
  // at the end.
  EXPECT_TRUE((*writer)->close().has_value());
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two routes must agree to the byte: cells built into a batch and then encoded, and the same cells
// encoded by the worker straight from the chunk. Both row groups are written out with the same
// schema and settings, so a difference in the files comes from the encoding. In the second case,
// an encoder that told texts apart by index alone would store "alpha" more than once and give
// other bytes.
TEST(BatchWorkers, AWholeRowGroupEncodedFromTheChunkGivesTheBytesOfItsBatch) {
  struct Case {
    const char* name;
    // With 1 here and two columns, as in the last case, sheet columns 1 and 2 are kept. Row 2 has
    // just a cell in column 5, so it must still come out, as a row of nulls.
    std::uint32_t first_column;
    std::uint64_t column_count;
    std::vector<TestCell> cells;
  } cases[] = {
      {"shared and inline cells side by side", 0, 3,
       {shared_cell(0, 0, 0), {0, 1, "1.5"}, shared_cell(0, 2, 2), shared_cell(1, 0, 1), {1, 1, "x"},
        {2, 2, "alpha"}, shared_cell(2, 0, 0)}},
      {"two indices of one text, and the text inline, share one entry", 0, 1,
       {shared_cell(0, 0, 0), shared_cell(1, 0, 3), {2, 0, "alpha"}, shared_cell(3, 0, 3), {4, 0, "beta"}}},
      {"a later cell for the same place wins, whichever kind either is", 0, 2,
       {{0, 0, "inline"}, shared_cell(0, 0, 2), shared_cell(0, 1, 0), {0, 1, "late"},
        shared_cell(1, 1, 1), shared_cell(1, 1, 2)}},
      {"rows that come back, laid out by rank, the last cell for a place winning", 0, 2,
       {shared_cell(5, 0, 0), {5, 1, "1.5"}, {6, 0, "inline"}, shared_cell(6, 1, 3), shared_cell(5, 0, 2),
        {4, 1, "7"}, {6, 1, "late"}}},
      {"missing cells, empty strings and cells outside the columns", 1, 2,
       {{0, 0, "left"}, shared_cell(0, 1, 4), {1, 2, ""}, shared_cell(1, 9, 0), {2, 5, "right"},
        shared_cell(3, 2, 4)}},
  };
  // Entries 0 and 3 hold the same text; entry 4 is empty.
  const SharedStringTable table = table_of({"alpha", "beta", "gamma delta", "alpha", ""});
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < c.column_count; ++i) names.push_back("c" + std::to_string(i));
    const SchemaPtr schema = make_utf8_schema(names);
    WorkerStorage storage;
    const parquet::WriterSettings& settings = storage.settings;

    auto expected_batch =
        build_record_batch(schema, chunk_of(0, c.cells, &table), c.first_column, storage.column_pool);
    ASSERT_TRUE(expected_batch.has_value()) << c.name;
    parquet::EncodedRowGroup expected;
    ASSERT_TRUE(parquet::RowGroupEncoder::create(schema, settings)->encode(*expected_batch, expected)) << c.name;

    // The chunk twice, through one pooled workspace: the second is encoded
    // in the storage the first left behind.
    auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
    auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(4);
    // Numbers that do not start at 0 show that the worker passes on the chunk's own sequence and
    // does not count for itself.
    for (std::uint64_t sequence : {7, 8}) {
      CellChunk chunk = chunk_of(sequence, c.cells, &table);
      chunk.whole_row_group = true;
      ASSERT_TRUE(chunk_tx.send(std::move(chunk)));
    }
    chunk_tx.close();
    SharedChunkReceiver shared(std::move(chunk_rx));
    // One worker runs to its end on this thread, so the two row groups wait in the channel in the
    // order 7, 8.
    ASSERT_TRUE(run_batch_worker(storage.context(shared, std::move(batch_tx), schema, c.first_column)))
        << c.name;
    for (std::uint64_t sequence : {7, 8}) {
      auto sent = batch_rx.receive();
      ASSERT_TRUE(sent.has_value()) << c.name;
      // The pointer is null if the worker sent a plain record batch, that is, if it ignored the
      // chunk's mark.
      const auto* group = std::get_if<parquet::EncodedRowGroup>(&sent->content);
      ASSERT_NE(group, nullptr) << c.name;
      EXPECT_EQ(sent->sequence, sequence) << c.name;
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on failure.
      EXPECT_TRUE(file_of(schema, settings, *group, "encoded") ==
                  file_of(schema, settings, expected, "expected"))
          << c.name << ", sequence " << sequence << ": the row group encoded from the chunk differs from its batch's";
    }
    // The workspace went back to the pool once its batches were encoded.
    EXPECT_TRUE(storage.workspaces.take().has_value()) << c.name;
    // So did the chunks, emptied.
    const std::optional<CellChunk> kept = storage.chunk_pool.take();
    ASSERT_TRUE(kept.has_value()) << c.name;
    EXPECT_TRUE(kept->empty()) << c.name;
  }
}

}  // namespace
}  // namespace gridpack
