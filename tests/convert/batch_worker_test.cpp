#include "convert/batch_worker.hpp"
#include "convert/chunk_of.hpp"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace gridpack {
namespace {

TEST(BatchWorkers, EightWorkersTurnEveryChunkIntoABatchWithItsSequence) {
  constexpr int kChunks = 200;
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(16);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(16);
  auto shared = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx));
  const SchemaPtr schema = make_utf8_schema({"a", "b"});
  auto pool = std::make_shared<ChunkBufferPool>();

  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) {
    workers.emplace_back([shared, tx = batch_tx, schema, pool]() mutable {
      EXPECT_TRUE(run_batch_worker(std::move(shared), std::move(tx), schema, 2, 0, pool).has_value());
    });
  }
  shared.reset();
  batch_tx.close();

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
  while (auto batch = batch_rx.receive()) {
    EXPECT_TRUE(received.emplace(batch->sequence, std::move(batch->batch)).second)
        << "sequence " << batch->sequence << " delivered twice";
  }
  producer.join();
  for (auto& w : workers) w.join();

  ASSERT_EQ(received.size(), static_cast<std::size_t>(kChunks));
  for (const auto& [sequence, batch] : received) {
    ASSERT_LT(sequence, static_cast<std::uint64_t>(kChunks));
    EXPECT_EQ(batch.num_rows(), sequence % 5 + 1);
    EXPECT_EQ(batch.column(0).value(0), std::to_string(sequence));
    EXPECT_TRUE(batch.column(1).is_null(0));
  }
}

TEST(BatchWorkers, WorkerStopsQuietlyWhenTheWriterIsGone) {
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(1);
  batch_rx.close();
  auto shared = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx));
  ASSERT_TRUE(chunk_tx.send(chunk_of(0, {{0, 0, "x"}})));
  ASSERT_TRUE(chunk_tx.send(chunk_of(1, {{1, 0, "y"}})));
  auto status = run_batch_worker(shared, std::move(batch_tx), make_utf8_schema({"a"}), 1, 0, std::make_shared<ChunkBufferPool>());
  EXPECT_TRUE(status.has_value());
  // The worker stopped at its first failed send and left the next chunk queued.
  std::lock_guard lock(shared->mutex);
  chunk_tx.close();
  auto left = shared->receiver.receive();
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->sequence, 1u);
}

TEST(BatchWorkers, WorkerEndsWithTheErrorOfABatchThatFailsToBuild) {
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(4);
  auto shared = std::make_shared<SharedChunkReceiver>(std::move(chunk_rx));
  ASSERT_TRUE(chunk_tx.send(chunk_of(0, {{0, 0, "x"}})));
  chunk_tx.close();
  // Two columns asked of a one-field schema: the batch is refused.
  auto status = run_batch_worker(shared, std::move(batch_tx), make_utf8_schema({"a"}), 2, 0, std::make_shared<ChunkBufferPool>());
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "Failed to create record batch");
  EXPECT_FALSE(batch_rx.receive().has_value());
}

}  // namespace
}  // namespace gridpack
