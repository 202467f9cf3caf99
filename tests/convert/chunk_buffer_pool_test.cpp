#include "convert/storage_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>

namespace gridpack {
namespace {

CellChunk chunk_with_capacity(std::size_t cells) {
  CellChunk chunk;
  chunk.cells.reserve(cells);
  return chunk;
}

TEST(ChunkBufferPool, AtTheLimitTakeWaitsForAChunkHandedBackAndReusesIt) {
  ChunkBufferPool pool(2);
  int made = 0;
  const auto make = [&] {
    ++made;
    return chunk_with_capacity(100);
  };
  CellChunk first = pool.take_or_make(make);
  CellChunk second = pool.take_or_make(make);
  ASSERT_EQ(made, 2);

  std::latch taking(1);
  auto third = std::async(std::launch::async, [&] {
    taking.count_down();
    return pool.take_or_make([&] {
      ++made;
      return chunk_with_capacity(1);
    });
  });
  taking.wait();
  // Not proof that it waits, but a take that did not would be done by now
  // far more often than not, and would then have made a chunk of capacity 1.
  EXPECT_EQ(third.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  first.clear();
  pool.give_back(std::move(first));
  const CellChunk reused = third.get();
  EXPECT_GE(reused.cells.capacity(), 100u);
  EXPECT_EQ(made, 2);
}

TEST(ChunkBufferPool, StopLimitingReleasesAWaitingTake) {
  ChunkBufferPool pool(1);
  std::atomic<int> made = 0;
  const auto make = [&](std::size_t cells) {
    ++made;
    return chunk_with_capacity(cells);
  };
  CellChunk only = pool.take_or_make([&] { return make(0); });
  auto waiting = std::async(std::launch::async, [&] { return pool.take_or_make([&] { return make(7); }); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  pool.stop_limiting();
  EXPECT_EQ(waiting.get().cells.capacity(), 7u);
  EXPECT_EQ(made, 2);
  // From now on nothing waits.
  (void)pool.take_or_make([&] { return make(0); });
  EXPECT_EQ(made, 3);
}

}  // namespace
}  // namespace gridpack
