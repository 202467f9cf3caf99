// The CPU a conversion cannot avoid, per workbook: inflating with ISA-L every
// part the conversion inflates whole (the first worksheet and the shared
// strings), and compressing with ZSTD level 1 exactly the page bodies that
// gridpack's output file holds, one call per page with one reused context as
// the writer does. The page bodies are read back from the output (each
// stored page decompressed), so the floor follows whatever gridpack wrote.
//
//   floor_cpu [--runs N] [--part NAME]... WORKBOOK OUTPUT.parquet
//
// Prints "key value" lines: the parts, their inflated bytes, the pages and
// their bytes, the CPU seconds of each step (process CPU time, best of N
// runs; the files are read into memory first, so no reading is timed) and
// their sum, and whether every recompressed page equals the stored one
// (gridpack compresses each page at level 1, which is deterministic).
// Exit status 1 on an error, 3 when a recompressed page differs.
#include <isa-l/igzip_lib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/parquet_pages.hpp"
#include "e2e/zip_entries.hpp"

namespace gridpack::bench {
namespace {

constexpr int kZstdLevel = 1;
constexpr std::size_t kInflateWindow = 256 * 1024;

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

Result<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) return fail("cannot read " + path);
  return std::move(bytes).str();
}

// The parts a conversion of the first sheet inflates whole: the worksheet
// with the lowest number and the shared-string table, if there is one.
std::vector<const ZipEntry*> parts_to_inflate(const std::vector<ZipEntry>& entries,
                                              const std::vector<std::string>& named) {
  std::vector<const ZipEntry*> parts;
  if (!named.empty()) {
    for (const std::string& name : named) {
      for (const ZipEntry& e : entries) {
        if (e.name == name) parts.push_back(&e);
      }
    }
    return parts;
  }
  const ZipEntry* sheet = nullptr;
  for (const ZipEntry& e : entries) {
    if (e.name == "xl/worksheets/sheet1.xml" || e.name == "xl/worksheets/sheet1.bin") sheet = &e;
  }
  if (sheet != nullptr) parts.push_back(sheet);
  for (const ZipEntry& e : entries) {
    if (e.name == "xl/sharedStrings.xml" || e.name == "xl/sharedStrings.bin") parts.push_back(&e);
  }
  return parts;
}

// Inflates `part` into a reused window, its CRC-32 computed on the way as
// the converter checks it. Returns the inflated size.
Result<std::uint64_t> inflate_part(const ZipEntry& part, std::vector<std::uint8_t>& window) {
  if (part.method == 0) return static_cast<std::uint64_t>(part.data.size());
  if (part.method != 8) return fail(part.name + ": unsupported compression method");
  inflate_state state;
  isal_inflate_init(&state);
  state.crc_flag = ISAL_GZIP_NO_HDR;
  state.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(part.data.data()));
  state.avail_in = static_cast<std::uint32_t>(part.data.size());
  while (state.block_state != ISAL_BLOCK_FINISH) {
    state.next_out = window.data();
    state.avail_out = static_cast<std::uint32_t>(window.size());
    if (isal_inflate(&state) != ISAL_DECOMP_OK) return fail(part.name + ": corrupt deflate data");
    if (state.avail_out == window.size() && state.avail_in == 0 && state.block_state != ISAL_BLOCK_FINISH) {
      return fail(part.name + ": truncated deflate data");
    }
  }
  if (state.crc != part.crc32) return fail(part.name + ": CRC-32 differs from the directory's");
  if (state.total_out != part.uncompressed_size) {
    return fail(part.name + ": size differs from the directory's");
  }
  return static_cast<std::uint64_t>(state.total_out);
}

struct Options {
  int runs = 3;
  std::vector<std::string> parts;
  std::string workbook;
  std::string output;
};

Result<Options> parse_options(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--runs" || arg == "--part") && i + 1 < argc) {
      if (arg == "--runs") options.runs = std::max(1, std::atoi(argv[++i]));
      else options.parts.emplace_back(argv[++i]);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    return fail("usage: floor_cpu [--runs N] [--part NAME]... WORKBOOK OUTPUT.parquet");
  }
  options.workbook = positional[0];
  options.output = positional[1];
  return options;
}

int report_failure(const Error& error) {
  std::fprintf(stderr, "floor_cpu: %s\n", error.message().c_str());
  return 1;
}

int run(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) return report_failure(options.error());
  auto archive = read_whole_file(options->workbook);
  if (!archive) return report_failure(archive.error());
  auto output = read_whole_file(options->output);
  if (!output) return report_failure(output.error());
  auto entries = read_zip_entries(*archive);
  if (!entries) return report_failure(entries.error());
  const std::vector<const ZipEntry*> parts = parts_to_inflate(*entries, options->parts);
  if (parts.empty()) return report_failure(Error("no part to inflate in " + options->workbook));

  auto stored = read_stored_pages(*output);
  if (!stored) return report_failure(stored.error());
  std::vector<std::string> bodies;
  std::uint64_t body_bytes = 0;
  std::uint64_t stored_bytes = 0;
  for (const StoredPage& page : *stored) {
    auto body = decompress_page(page);
    if (!body) return report_failure(body.error());
    body_bytes += body->size();
    stored_bytes += page.payload.size();
    bodies.push_back(std::move(*body));
  }

  std::vector<std::uint8_t> window(kInflateWindow);
  double inflate_best = std::numeric_limits<double>::max();
  std::uint64_t inflated = 0;
  for (int run = 0; run < options->runs; ++run) {
    inflated = 0;
    const double start = cpu_seconds();
    for (const ZipEntry* part : parts) {
      auto size = inflate_part(*part, window);
      if (!size) return report_failure(size.error());
      inflated += *size;
    }
    inflate_best = std::min(inflate_best, cpu_seconds() - start);
  }

  ZSTD_CCtx* context = ZSTD_createCCtx();
  std::size_t largest = 0;
  for (const std::string& body : bodies) largest = std::max(largest, body.size());
  std::vector<char> compressed(ZSTD_compressBound(largest));
  // One untimed pass compares every recompressed page with the stored one.
  std::size_t differing = 0;
  bool compressed_all = true;
  for (std::size_t i = 0; i < bodies.size() && compressed_all; ++i) {
    const std::size_t size = ZSTD_compressCCtx(context, compressed.data(), compressed.size(),
                                               bodies[i].data(), bodies[i].size(), kZstdLevel);
    compressed_all = !ZSTD_isError(size);
    if (compressed_all && std::string_view(compressed.data(), size) != (*stored)[i].payload) ++differing;
  }
  double zstd_best = std::numeric_limits<double>::max();
  for (int run = 0; run < options->runs && compressed_all; ++run) {
    const double start = cpu_seconds();
    for (const std::string& body : bodies) {
      ZSTD_compressCCtx(context, compressed.data(), compressed.size(), body.data(), body.size(), kZstdLevel);
    }
    zstd_best = std::min(zstd_best, cpu_seconds() - start);
  }
  ZSTD_freeCCtx(context);
  if (!compressed_all) return report_failure(Error("ZSTD compression failed"));

  std::string names;
  for (const ZipEntry* part : parts) names += (names.empty() ? "" : ",") + part->name;
  std::printf("parts %s\n", names.c_str());
  std::printf("inflated_bytes %llu\n", static_cast<unsigned long long>(inflated));
  std::printf("pages %zu\n", bodies.size());
  std::printf("page_bytes %llu\n", static_cast<unsigned long long>(body_bytes));
  std::printf("stored_page_bytes %llu\n", static_cast<unsigned long long>(stored_bytes));
  std::printf("inflate_cpu_seconds %.4f\n", inflate_best);
  std::printf("zstd_cpu_seconds %.4f\n", zstd_best);
  std::printf("floor_cpu_seconds %.4f\n", inflate_best + zstd_best);
  std::printf("recompressed_pages_differing %zu\n", differing);
  return differing == 0 ? 0 : 3;
}

}  // namespace
}  // namespace gridpack::bench

int main(int argc, char** argv) { return gridpack::bench::run(argc, argv); }
