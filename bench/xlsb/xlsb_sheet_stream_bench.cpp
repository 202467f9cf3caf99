// Throughput of the binary worksheet cell stream: records parsed and cells
// delivered per second, from memory (no inflate) and from a corpus workbook.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/byte_source.hpp"
#include "xlsb/record_reader.hpp"
#include "xlsb/shared_strings.hpp"
#include "xlsb/xlsb_workbook.hpp"

namespace gridpack::xlsb {
namespace {

// Writes type and size as groups of seven bits, lowest first, with the high bit set while more
// follow: type 129 becomes 0x81 0x01. The do loops make a zero still take one byte, as an empty
// payload needs.
void put_record(std::string& out, std::uint32_t type, const std::string& payload) {
  do {
    const std::uint8_t low = type & 0x7F;
    type >>= 7;
    out.push_back(static_cast<char>(low | (type != 0 ? 0x80 : 0)));
  } while (type != 0);
  std::uint32_t size = static_cast<std::uint32_t>(payload.size());
  do {
    const std::uint8_t low = size & 0x7F;
    size >>= 7;
    out.push_back(static_cast<char>(low | (size != 0 ? 0x80 : 0)));
  } while (size != 0);
  out += payload;
}

// Shifting rather than copying memory makes the byte order independent of the host.
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// The low half goes first, so 1.0 becomes six zero bytes, then 0xF0 0x3F.
std::string le64(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}

// A character count, then two bytes per character: "ab" becomes 02 00 00 00 61 00 62 00. Input
// must be ASCII, because each byte becomes one UTF-16 unit.
std::string wide(const std::string& ascii) {
  std::string s = le32(static_cast<std::uint32_t>(ascii.size()));
  for (char c : ascii) {
    s.push_back(c);
    s.push_back('\0');
  }
  return s;
}

// A worksheet of `rows` rows of ten cells: integers (RK), doubles, shared
// strings and inline strings, in the mix of a typical data export.
std::string make_sheet(std::uint32_t rows) {
  std::string part;
  put_record(part, 129, "");
  // First and last row, then first and last column, all zero-based and inclusive. `rows` must be
  // at least 1, or rows - 1 wraps around.
  put_record(part, 148, le32(0) + le32(rows - 1) + le32(0) + le32(9));
  put_record(part, 145, "");
  for (std::uint32_t r = 0; r < rows; ++r) {
    put_record(part, 0, le32(r) + std::string(13, '\0'));
    for (std::uint32_t c = 0; c < 10; ++c) {
      const std::string cell = le32(c) + le32(0);
      // Over ten columns this gives three integers, three doubles, two shared strings and two
      // inline strings per row.
      switch (c % 4) {
        // An RK number keeps its flags in the low two bits, and 2 marks an integer: row 5 is
        // stored as 5 * 4 + 2 = 22.
        case 0: put_record(part, 2, cell + le32((r << 2) | 2)); break;
        case 1: put_record(part, 5, cell + le64(r * 0.25 + c)); break;
        // The index must stay below the 100 strings that make_data creates.
        case 2: put_record(part, 7, cell + le32(r % 100)); break;
        default: put_record(part, 6, cell + wide("item-" + std::to_string(r))); break;
      }
    }
  }
  put_record(part, 146, "");
  return part;
}

// Encodes the shared strings as records and reads them back through the real reader, so the tables
// hold what a parsed workbook would give. value() throws if that fails.
WorkbookTables make_data() {
  std::string sst;
  for (int i = 0; i < 100; ++i) {
    put_record(sst, 19, std::string(1, '\0') + wide("shared " + std::to_string(i)));
  }
  RecordReader reader(std::make_unique<MemoryByteSource>(sst));
  WorkbookTables data;
  data.strings = read_shared_strings(reader).value();
  return data;
}

// The sheet and string table are built before the timing starts; only opening and draining the
// stream are measured. With 100,000 rows, an iteration delivers 1,000,000 cells.
void BM_StreamSheetFromMemory(benchmark::State& state) {
  const std::string part = make_sheet(static_cast<std::uint32_t>(state.range(0)));
  const WorkbookTables data = make_data();
  std::uint64_t cells = 0;
  for (auto _ : state) {
    auto stream = XlsbSheetStream::open(std::make_unique<MemoryByteSource>(part), data);
    StreamedCell cell;
    while (stream->next(cell).value()) ++cells;
  }
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(part.size() * state.iterations()));
}
BENCHMARK(BM_StreamSheetFromMemory)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The whole path from a deflated workbook on disk, when the corpus is there.
void BM_StreamCorpusWorkbook(benchmark::State& state) {
  const std::string path = std::string(GRIDPACK_SOURCE_DIR) + "/../shared/corpus/edr/Test10x10000.xlsb";
  std::uint64_t cells = 0;
  for (auto _ : state) {
    // Opening is inside the loop, so its cost counts towards the cell rate.
    auto book = XlsbWorkbook::open(path);
    if (!book) {
      state.SkipWithError("corpus workbook not available");
      return;
    }
    // Takes the first sheet; at() throws if the workbook has none.
    auto stream = book->open_sheet(book->sheet_names().at(0));
    StreamedCell cell;
    while (stream->next(cell).value()) ++cells;
  }
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamCorpusWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gridpack::xlsb

BENCHMARK_MAIN();
