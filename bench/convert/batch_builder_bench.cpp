// build_record_batch on a 5000-row x 20-column chunk of short texts, with
// rows arriving in order and shuffled; and on a chunk of number texts
// (integers, decimals, date-time serials, as stored digits), its columns as
// text and typed.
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

// Rows in order; column c holds integers, decimals or date-time serials as
// c % 3 says, carried as the digits the workbook stores, as the .xlsx
// reader delivers them.
CellChunk make_number_chunk() {
  CellChunk chunk;
  chunk.cells.reserve(kRows * kColumns);
  std::mt19937 random(7);
  std::string digits;
  CellValue value;
  for (std::uint32_t row = 1; row <= kRows; ++row) {
    for (std::uint32_t c = 0; c < kColumns; ++c) {
      const std::uint32_t n = random() % 1'000'000;
      value.kind = CellKind::floating;
      switch (c % 3) {
        case 0: digits = std::to_string(n); break;
        case 1: digits = std::to_string(n / 100) + "." + std::to_string(n % 100 + 100).substr(1); break;
        default:
          digits = "45" + std::to_string(n % 1000 + 1000).substr(1) + "." + std::to_string(n);
          value.kind = CellKind::date_time;
          break;
      }
      value.number_text = digits;
      chunk.append(row, c, value);
    }
  }
  return chunk;
}

void run_numbers(benchmark::State& state, bool typed) {
  const CellChunk cells = make_number_chunk();
  std::vector<Field> fields;
  for (std::uint32_t c = 0; c < kColumns; ++c) {
    const ColumnType types[] = {ColumnType::int64, ColumnType::float64, ColumnType::timestamp_us};
    fields.push_back(Field{std::to_string(c), true, typed ? types[c % 3] : ColumnType::text});
  }
  const SchemaPtr schema = std::make_shared<const Schema>(std::move(fields));
  ColumnStoragePool pool;
  for (auto _ : state) {
    auto batch = build_record_batch(schema, cells, 0, pool);
    benchmark::DoNotOptimize(batch);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows * kColumns);
}

void BM_BuildRecordBatchInOrder(benchmark::State& state) { run(state, false); }
void BM_BuildRecordBatchNumbersAsText(benchmark::State& state) { run_numbers(state, false); }
void BM_BuildRecordBatchNumbersTyped(benchmark::State& state) { run_numbers(state, true); }
void BM_BuildRecordBatchShuffled(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_BuildRecordBatchInOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildRecordBatchShuffled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildRecordBatchNumbersAsText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildRecordBatchNumbersTyped)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gridpack

BENCHMARK_MAIN();
