// Streaming speed of the .xlsx reader over a workbook written by
// make_xlsx_bench_workbook.py: inflating the sheet part alone (the floor,
// like `unzip -p`), streaming its cells, and streaming plus rendering each
// cell's text. Rates are per byte of sheet XML and per cell.
//
// Usage: xlsx_reader_bench [benchmark flags] WORKBOOK.xlsx [SHEET]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_file.hpp"
#include "workbook/cell_text.hpp"
#include "xlsx/xlsx_workbook.hpp"
#include "zip/zip_archive.hpp"

namespace {

// main fills these globals before it runs the benchmarks, which take no other input.
std::string g_path;
std::string g_sheet = "Data";
std::uint64_t g_sheet_bytes = 0;  // Uncompressed size of the sheet part.

// The file and archive are opened before the timed loop; each iteration opens the part again and
// reads it to its end, discarding the bytes.
void BM_InflateSheetPart(benchmark::State& state) {
  auto file = gridpack::InputFile::open(g_path);
  auto archive = gridpack::ZipArchive::open(**file);
  std::vector<char> buffer(256 * 1024);
  for (auto _ : state) {
    auto part = archive->open_part("xl/worksheets/sheet1.xml");
    for (;;) {
      auto n = (*part)->read(buffer);
      if (!n || *n == 0) break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_sheet_bytes));
}

// Shared body of the two cell benchmarks, so that their difference is the cost of rendering. The
// workbook is opened outside the timing, but opening the sheet is part of each iteration.
void stream_cells(benchmark::State& state, bool render) {
  auto workbook = gridpack::xlsx::XlsxWorkbook::open(g_path);
  if (!workbook) {
    state.SkipWithError(workbook.error().chain().c_str());
    return;
  }
  std::size_t cells = 0;
  for (auto _ : state) {
    auto stream = workbook->open_sheet(g_sheet);
    if (!stream) {
      state.SkipWithError(stream.error().chain().c_str());
      return;
    }
    gridpack::StreamedCell cell;
    for (;;) {
      // Three outcomes: an error, false at the end of the sheet, or true with `cell` filled in.
      auto more = stream->next(cell);
      if (!more) {
        state.SkipWithError(more.error().chain().c_str());
        return;
      }
      if (!*more) break;
      ++cells;
      if (render) {
        std::string text = gridpack::cell_to_text(cell.value);
        // Keeps the compiler from dropping the rendering, since the text is not used otherwise.
        benchmark::DoNotOptimize(text.data());
      }
    }
  }
  // The size is that of sheet1.xml, so the byte rate holds for a g_sheet stored in that part.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_sheet_bytes));
  // The count runs over all iterations, and kIsRate divides it by the measured time.
  state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}

void BM_StreamCells(benchmark::State& state) { stream_cells(state, false); }
void BM_StreamAndRenderCells(benchmark::State& state) { stream_cells(state, true); }

// Each iteration also includes destroying the workbook.
void BM_OpenWorkbook(benchmark::State& state) {
  for (auto _ : state) {
    auto workbook = gridpack::xlsx::XlsxWorkbook::open(g_path);
    benchmark::DoNotOptimize(workbook.has_value());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Removes the flags it recognises from argv, so it must run before the arguments are counted and
  // argv[1] is taken as the workbook.
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [benchmark flags] WORKBOOK.xlsx [SHEET]\n", argv[0]);
    return 2;
  }
  g_path = argv[1];
  if (argc > 2) g_sheet = argv[2];
  auto file = gridpack::InputFile::open(g_path);
  if (!file) {
    std::fprintf(stderr, "%s\n", file.error().chain().c_str());
    return 1;
  }
  auto archive = gridpack::ZipArchive::open(**file);
  // An archive that fails to open also ends up as a null entry and gets the same message as a
  // missing part.
  const gridpack::ZipEntry* entry = archive ? archive->find("xl/worksheets/sheet1.xml") : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "no xl/worksheets/sheet1.xml in %s\n", g_path.c_str());
    return 1;
  }
  g_sheet_bytes = entry->uncompressed_size;
  // Registered here rather than by macro, after the path, sheet and size are known.
  benchmark::RegisterBenchmark("OpenWorkbook", BM_OpenWorkbook)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InflateSheetPart", BM_InflateSheetPart)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("StreamCells", BM_StreamCells)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("StreamAndRenderCells", BM_StreamAndRenderCells)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
