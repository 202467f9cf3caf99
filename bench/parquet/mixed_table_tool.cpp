// Companion of compare_duckdb.mjs: writes the benchmark's mixed table as CSV,
// or writes it with gridpack's Parquet writer and prints the seconds the
// writer took (the batches are built before the clock starts) and the bytes
// of text written.
//   parquet_mixed_table csv FILE [ROWS]
//   parquet_mixed_table parquet FILE [ROWS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "parquet/file_writer.hpp"
#include "parquet/mixed_text_table.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace {

constexpr std::size_t kBatchRows = 5000;

int write_csv(const std::string& path, std::size_t rows) {
  std::ofstream out(path, std::ios::binary);
  const auto names = gridpack::bench::mixed_column_names();
  std::string line;
  for (std::size_t c = 0; c < names.size(); ++c) line += (c ? "," : "") + names[c];
  out << line << '\n';
  for (std::size_t r = 0; r < rows; ++r) {
    line.clear();
    for (std::size_t c = 0; c < names.size(); ++c) {
      if (c) line += ',';
      gridpack::bench::append_mixed_cell(r, c, line);  // A null leaves the field empty.
    }
    line += '\n';
    out << line;
  }
  return out ? 0 : 1;
}

int write_parquet(const std::string& path, std::size_t rows) {
  const auto schema = gridpack::make_utf8_schema(gridpack::bench::mixed_column_names());
  std::vector<gridpack::RecordBatch> batches;
  std::size_t text_bytes = 0;
  for (std::size_t first = 0; first < rows; first += kBatchRows) {
    batches.push_back(
        gridpack::bench::make_mixed_batch(schema, first, std::min(kBatchRows, rows - first)));
    for (std::size_t c = 0; c < schema->num_fields(); ++c) {
      text_bytes += batches.back().column(c).data().size();
    }
  }
  const auto start = std::chrono::steady_clock::now();
  auto file = gridpack::OutputFile::create(path);
  if (!file) return 1;
  auto writer = gridpack::parquet::FileWriter::create(
      std::move(*file), schema, gridpack::parquet::build_writer_settings(kBatchRows));
  if (!writer) return 1;
  for (const auto& batch : batches) {
    if (!(*writer)->write_batch(batch)) return 1;
  }
  if (!(*writer)->close()) return 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f %zu\n", took.count(), text_bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s csv|parquet FILE [ROWS]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const std::size_t rows = argc > 3 ? std::stoul(argv[3]) : 1000000;
  if (mode == "csv") return write_csv(argv[2], rows);
  if (mode == "parquet") return write_parquet(argv[2], rows);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
