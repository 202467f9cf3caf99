// Writes 1,000,000 rows x 20 columns of mixed texts in 5000-row batches to a
// file in /tmp with the output settings of a conversion. Reports MB/s of
// input text (the bytes of all non-null cells).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "parquet/file_writer.hpp"
#include "parquet/mixed_text_table.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace gridpack {
namespace {

constexpr std::size_t kRows = 1000000;
constexpr std::size_t kBatchRows = 5000;

struct MixedTable {
  SchemaPtr schema;
  std::vector<RecordBatch> batches;
  std::int64_t text_bytes = 0;
};

// Built once per process: the benchmark body runs more than once.
const MixedTable& mixed_table() {
  static const MixedTable table = [] {
    MixedTable t;
    t.schema = make_utf8_schema(bench::mixed_column_names());
    for (std::size_t first = 0; first < kRows; first += kBatchRows) {
      t.batches.push_back(bench::make_mixed_batch(t.schema, first, kBatchRows));
      for (std::size_t c = 0; c < t.schema->num_fields(); ++c) {
        t.text_bytes += static_cast<std::int64_t>(t.batches.back().column(c).data().size());
      }
    }
    return t;
  }();
  return table;
}

void BM_WriteMixedTable(benchmark::State& state) {
  const auto& [schema, batches, text_bytes] = mixed_table();
  const std::string path = "/tmp/gridpack_parquet_writer_bench.parquet";
  for (auto _ : state) {
    auto writer = parquet::FileWriter::create(*OutputFile::create(path), schema,
                                              parquet::build_writer_settings(kBatchRows));
    for (const RecordBatch& batch : batches) {
      if (!(*writer)->write_batch(batch)) state.SkipWithError("write_batch failed");
    }
    if (!(*writer)->close()) state.SkipWithError("close failed");
  }
  state.SetBytesProcessed(state.iterations() * text_bytes);
  state.counters["text_MB"] = static_cast<double>(text_bytes) / 1e6;
}
BENCHMARK(BM_WriteMixedTable)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace gridpack

BENCHMARK_MAIN();
