/*
 * Derives the text of a table cell from its row and column alone, and assembles such cells into
 * record batches. A hash of the cell's position supplies the pseudo-random bits, and
 * append_mixed_cell turns them into a different kind of text for each column. make_mixed_batch
 * calls it column by column and keeps nothing between calls, so a table gives the same cells
 * however its rows are split into batches.
 */
#include "parquet/mixed_text_table.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

namespace gridpack::bench {
namespace {

// Every step can be inverted, so distinct inputs give distinct outputs. The hexadecimal
// identifiers of column 13 rely on this to differ from row to row.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Order matters: column 1 takes only the first four words, while the last four bring multi-byte
// UTF-8 into the columns that use all sixteen.
constexpr std::array<const char*, 16> kWords = {
    "north", "south", "east", "west",  "alpha",  "beta", "gamma",  "delta",
    "red",   "green", "blue", "amber", "Zürich", "Köln", "Málaga", "Ørsted"};

void append_number(std::uint64_t v, std::string& out) { out += std::to_string(v); }

}  // namespace

std::vector<std::string> mixed_column_names() {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < kMixedColumns; ++c) names.push_back("c" + std::to_string(c));
  return names;
}

bool append_mixed_cell(std::size_t row, std::size_t column, std::string& out) {
  // Numbers the cells row by row, so row 2, column 3 hashes 43. Changing kMixedColumns therefore
  // changes nearly all hashed values.
  const std::uint64_t r = mix(row * kMixedColumns + column);
  char buf[64];
  switch (column) {
    case 0:  // Row key: unique.
      std::snprintf(buf, sizeof buf, "R%08zu", row);
      out += buf;
      return true;
    case 1:  // Low cardinality words.
      out += kWords[r % 4];
      return true;
    case 2:
      out += kWords[r % 16];
      return true;
    case 3:  // A hundred codes.
      out += "CODE-";
      append_number(r % 100, out);
      return true;
    case 4:  // A few thousand product names.
      out += kWords[r % 16];
      out += ' ';
      // Shifting takes other bits of the hash for each part, which gives 16 * 16 * 20 = 5120
      // possible names.
      out += kWords[(r >> 8) % 16];
      out += ' ';
      append_number((r >> 16) % 20, out);
      return true;
    case 5:  // Small integers.
      append_number(r % 1000, out);
      return true;
    case 6:  // Large integers: high cardinality.
      append_number(r % 100000000000ULL, out);
      return true;
    case 7:  // Prices with two decimals.
      std::snprintf(buf, sizeof buf, "%llu.%02llu", static_cast<unsigned long long>(r % 10000),
                    static_cast<unsigned long long>((r >> 20) % 100));
      out += buf;
      return true;
    case 8:  // Shortest decimals of arbitrary doubles.
      // The shift leaves 53 bits, which a double holds exactly, and the scaling keeps the values
      // below 8192.
      std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(r >> 11) * 0x1.0p-40);
      out += buf;
      return true;
    case 9:  // Negative and positive amounts.
      // The cast to signed comes before the subtraction, which would otherwise wrap for remainders
      // below 1000000.
      std::snprintf(buf, sizeof buf, "%lld.5", static_cast<long long>(r % 2000000) - 1000000);
      out += buf;
      return true;
    case 10:  // Dates as serial numbers, increasing slowly.
      // 500 rows share a date: rows 0 to 499 give 40000, row 500 gives 40001.
      append_number(40000 + row / 500, out);
      return true;
    case 11:  // Date-times as serial numbers.
      std::snprintf(buf, sizeof buf, "%zu.%06llu", 40000 + row / 500,
                    static_cast<unsigned long long>(r % 1000000));
      out += buf;
      return true;
    case 12:  // Booleans.
      out += (r & 1) ? "true" : "false";
      return true;
    case 13:  // Identifiers: high cardinality.
      std::snprintf(buf, sizeof buf, "cust-%016llx", static_cast<unsigned long long>(r));
      out += buf;
      return true;
    case 14:  // E-mail-like texts.
      out += "user";
      append_number(r % 50000, out);
      out += "@example.";
      out += (r >> 40) % 2 ? "com" : "org";
      return true;
    case 15:  // Sentences of 6 to 11 words.
      for (std::uint64_t w = 0, n = 6 + r % 6; w < n; ++w) {
        if (w) out += ' ';
        // Each word uses its own four bits; the eleventh shifts by 40, well inside the 64-bit
        // hash.
        out += kWords[(r >> (4 * w)) % 16];
      }
      return true;
    case 16:  // Status codes: three values.
      out += (r % 3 == 0) ? "open" : (r % 3 == 1) ? "closed" : "pending";
      return true;
    case 17:  // About 30% null, medium cardinality.
      // Remainders 0 to 2 are null, and `out` stays untouched.
      if (r % 10 < 3) return false;
      out += "note ";
      append_number((r >> 8) % 5000, out);
      return true;
    case 18:  // Percentages.
      std::snprintf(buf, sizeof buf, "0.%02llu", static_cast<unsigned long long>(r % 100));
      out += buf;
      return true;
    default:  // Error names and numbers mixed.
      if (r % 50 == 0) {
        out += "#N/A";
      } else {
        append_number(r % 100000, out);
      }
      return true;
  }
}

RecordBatch make_mixed_batch(const SchemaPtr& schema, std::size_t first, std::size_t count) {
  std::vector<Utf8Column> columns;
  std::string cell;
  for (std::size_t c = 0; c < schema->num_fields(); ++c) {
    Utf8ColumnBuilder builder;
    builder.reserve(count, count * 16);
    for (std::size_t row = first; row < first + count; ++row) {
      // append_mixed_cell only appends, so without this the previous row's text would stay in
      // front.
      cell.clear();
      if (append_mixed_cell(row, c, cell)) {
        builder.append(cell);
      } else {
        builder.append_null();
      }
    }
    columns.push_back(*builder.finish());
  }
  return *RecordBatch::make(schema, std::move(columns));
}

}  // namespace gridpack::bench
