// Throughput of streaming one part through ZipArchive::open_part, by the
// size of the reads the caller makes (the XML tokenizer reads 64-256 KiB).
//
// By default the part is a generated 64 MiB worksheet deflated in memory.
// To measure a real file instead:
//   GRIDPACK_BENCH_ZIP=book.xlsx GRIDPACK_BENCH_PART=xl/worksheets/sheet1.xml zip_inflate_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_file.hpp"
#include "support/zip_writer.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {
namespace {

// Adds whole rows of six cells until `size` is reached, so the result runs slightly over it. The
// fixed starting value makes the text the same on every run.
std::string generated_sheet(std::size_t size) {
  std::string out = "<worksheet><sheetData>";
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t row = 1; out.size() < size; ++row) {
    out += "<row r=\"" + std::to_string(row) + "\">";
    for (const char* col : {"A", "B", "C", "D", "E", "F"}) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      out += std::string("<c r=\"") + col + std::to_string(row) + "\"><v>" +
             std::to_string(x % 1000000) + "</v></c>";
    }
    out += "</row>";
  }
  return out + "</sheetData></worksheet>";
}

// Holds either an opened file or an in-memory archive, and the name of the part to read.
struct BenchArchive {
  std::unique_ptr<InputFile> file;
  std::string bytes;  // Used when no file is given.
  std::optional<MemoryInput> memory;
  std::string part;

  // `memory` must be set whenever `file` is null. The cast gives both branches the same type,
  // which the conditional needs.
  const PositionedInput& input() const { return file ? static_cast<const PositionedInput&>(*file) : *memory; }
};

// Prepared once per process, on first use, and shared by all read sizes.
const BenchArchive& bench_archive() {
  static const BenchArchive archive = [] {
    BenchArchive a;
    const char* path = std::getenv("GRIDPACK_BENCH_ZIP");
    const char* part = std::getenv("GRIDPACK_BENCH_PART");
    // Both variables must be set; with only one, the generated sheet is used.
    if (path != nullptr && part != nullptr) {
      auto file = InputFile::open(path);
      if (!file) {
        std::fprintf(stderr, "%s\n", file.error().chain().c_str());
        std::exit(1);
      }
      a.file = std::move(*file);
      a.part = part;
    } else {
      a.part = "xl/worksheets/sheet1.xml";
      // 64 << 20 is 67,108,864 bytes, the size before deflating.
      a.bytes = test_support::build_zip({{a.part, generated_sheet(64 << 20)}});
      a.memory.emplace(a.bytes);
    }
    return a;
  }();
  return archive;
}

// Opening the archive is not timed; opening the part and reading it through are.
void BM_StreamPart(benchmark::State& state) {
  const BenchArchive& source = bench_archive();
  auto archive = ZipArchive::open(source.input());
  if (!archive) {
    state.SkipWithError(archive.error().chain().c_str());
    return;
  }
  // The buffer's size is the benchmark argument and caps what one read can return.
  std::vector<char> buffer(static_cast<std::size_t>(state.range(0)));
  std::uint64_t total = 0;
  for (auto _ : state) {
    auto stream = archive->open_part(source.part);
    if (!stream) {
      state.SkipWithError(stream.error().chain().c_str());
      return;
    }
    for (;;) {
      auto n = (*stream)->read(buffer);
      if (!n) {
        state.SkipWithError(n.error().chain().c_str());
        return;
      }
      if (*n == 0) break;
      // Counts the bytes delivered, since a read may return less than the buffer holds.
      total += *n;
    }
  }
  // The total already covers all iterations, so it is not multiplied by their number.
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
// Read sizes of 4, 64 and 256 KiB.
BENCHMARK(BM_StreamPart)->Arg(4 << 10)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gridpack

BENCHMARK_MAIN();
