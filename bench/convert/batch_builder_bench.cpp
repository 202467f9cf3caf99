// build_record_batch on a 5000-row x 20-column chunk of short texts, with
// rows arriving in order and shuffled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/batch_builder.hpp"

namespace gridpack {
namespace {

constexpr std::uint32_t kRows = 5000;
constexpr std::uint32_t kColumns = 20;

CellChunk make_chunk(bool shuffled) {
  std::vector<std::uint32_t> rows(kRows);
  for (std::uint32_t r = 0; r < kRows; ++r) rows[r] = r + 1;
  if (shuffled) std::shuffle(rows.begin(), rows.end(), std::mt19937(42));
  CellChunk chunk;
  chunk.cells.reserve(kRows * kColumns);
  for (std::uint32_t row : rows) {
    for (std::uint32_t c = 0; c < kColumns; ++c) {
      chunk.append(row, c, "v" + std::to_string((row * 31 + c) % 100000));
    }
  }
  return chunk;
}

void run(benchmark::State& state, bool shuffled) {
  const CellChunk cells = make_chunk(shuffled);
  std::vector<std::string> names;
  for (std::uint32_t c = 0; c < kColumns; ++c) names.push_back(std::to_string(c));
  const SchemaPtr schema = make_utf8_schema(names);
  // Nothing is handed back: every batch is built in fresh storage.
  ColumnStoragePool pool;
  for (auto _ : state) {
    auto batch = build_record_batch(schema, cells, 0, pool);
    benchmark::DoNotOptimize(batch);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows * kColumns);
}

void BM_BuildRecordBatchInOrder(benchmark::State& state) { run(state, false); }
void BM_BuildRecordBatchShuffled(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_BuildRecordBatchInOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildRecordBatchShuffled)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gridpack

BENCHMARK_MAIN();
