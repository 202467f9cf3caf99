// Feeds a synthetic sheet of ROWS rows x 20 columns of short texts through
// the sheet converter into a Parquet file and reports cells per second.
// Run under /usr/bin/time -v to see peak memory:
//   sheet_converter_run ROWS BATCH_SIZE OUTPUT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/sheet_converter.hpp"

namespace {

// Progress lines would only slow the run down; warnings still show.
class QuietSink final : public gridpack::ProgressSink {
 public:
  void progress(std::string_view) override {}
  void warning(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ROWS BATCH_SIZE OUTPUT\n", argv[0]);
    return 2;
  }
  const std::uint32_t rows = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  constexpr std::uint32_t kColumns = 20;
  gridpack::ConversionConfig config;
  config.output_path = argv[3];
  config.batch_size = std::strtoull(argv[2], nullptr, 10);

  QuietSink sink;
  const auto start = std::chrono::steady_clock::now();
  auto converter =
      gridpack::SheetConverter::create(config, gridpack::SheetExtent{0, 0, rows, kColumns - 1}, sink);
  if (!converter) return 1;
  std::string text;
  for (std::uint32_t row = 0; row <= rows; ++row) {
    for (std::uint32_t col = 0; col < kColumns; ++col) {
      text = row == 0 ? "column" + std::to_string(col)
                      : std::to_string((row * 7919u + col * 104729u) % 50000u);
      if (!(*converter)->process_cell(row, col, text)) return 1;
    }
  }
  auto status = (*converter)->finish();
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().chain().c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cells = static_cast<double>(rows) * kColumns;
  std::fprintf(stderr, "%u rows, batch size %llu: %.3f s, %.1f M cells/s\n", rows,
               static_cast<unsigned long long>(config.batch_size), seconds, cells / seconds / 1e6);
  return 0;
}
