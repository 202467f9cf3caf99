// Writes typed.parquet, a file of every column type over several row
// groups, and typed.json, the values each column should read back as, into
// the directory named on the command line. check_typed.mjs reads the file
// back with independent readers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/value_column.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace {

using namespace gridpack;

constexpr std::size_t kRows = 29;
constexpr std::size_t kBatchRows = 5;
// Five does not divide eight, so batches straddle row groups: the second batch holds rows 5 to 9,
// and the second group starts at row 8. With 29 rows, the last batch has four rows and the last
// group five.
constexpr std::uint64_t kRowGroupRows = 8;

// Row r of each column; a cell is null where the column's rule says so,
// and column "empty" is null throughout. Values are given as the texts the
// check compares: int64, days, microseconds in decimal; doubles as
// JavaScript reads them back with Number().
bool is_null(std::size_t column, std::size_t r) {
  if (column == 7) return true;
  // Adding the column number staggers the nulls: column 0 is null at rows 0, 6, 12 and so on,
  // column 1 at rows 5, 11, 17.
  return (r + column) % 6 == 0;
}

std::int64_t int_value(std::size_t r) {
  // Column 1 is not null at rows 1 and 2, so both int64 limits reach the file.
  if (r == 1) return std::numeric_limits<std::int64_t>::min();
  if (r == 2) return std::numeric_limits<std::int64_t>::max();
  return (static_cast<std::int64_t>(r) - 10) * 1000003;
}

double double_value(std::size_t r) {
  switch (r) {
    case 1: return -0.0;
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return -std::numeric_limits<double>::infinity();
    case 5: return 0.1;
    case 8: return std::numeric_limits<double>::quiet_NaN();
    default: return static_cast<double>(r) * -1.25e10 + 3;
  }
}

std::string double_text(double v) {
  // NaN is the only value unequal to itself. The special cases come before snprintf because
  // Number() does not parse spellings such as inf.
  if (v != v) return "NaN";
  if (v == std::numeric_limits<double>::infinity()) return "Infinity";
  if (v == -std::numeric_limits<double>::infinity()) return "-Infinity";
  if (v == 0 && std::signbit(v)) return "-0";
  char text[40];
  // Seventeen significant digits bring every double back exactly; 0.1 becomes 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Days from 1900-01-01 on, in steps that reach past 2100.
std::int64_t day_value(std::size_t r) { return -25567 + static_cast<std::int64_t>(r) * 3001; }
std::int64_t timestamp_value(std::size_t r) {
  // Each row adds 1 h 2 min 3 s and 7 microseconds more to the midnight of its day. Row 2 gives
  // (-19565 * 86400 + 7446) * 1000000 + 14 = -1690408553999986, negative because it lies before
  // 1970.
  return (day_value(r) * 86400 + static_cast<std::int64_t>(r) * 3723) * 1000000 + static_cast<std::int64_t>(r) * 7;
}
std::int64_t time_value(std::size_t r) {
  // A time must stay within 0 to 86399999999, one day in microseconds. Row 1 gives 83400000062 and
  // row 28 gives 2400001763, but row 29 would give -599998174, so raising kRows needs a smaller
  // step here.
  return r == 0 ? 0 : 86400LL * 1000000 - 1 - static_cast<std::int64_t>(r) * 2999999937LL;
}

// The order matters: is_null, expected_text and write pick columns by position, and only column 0
// can be text because write fills the others through ValueColumnBuilder.
const std::vector<Field> kFields = {
    {"label", true, ColumnType::text},         {"n", true, ColumnType::int64},
    {"x", true, ColumnType::float64},          {"flag", true, ColumnType::boolean},
    {"day", true, ColumnType::date32},         {"at", true, ColumnType::timestamp_us},
    {"clock", true, ColumnType::time64_us},    {"empty", true, ColumnType::int64},
};

std::string expected_text(std::size_t c, std::size_t r) {
  switch (c) {
    case 0: return "row " + std::to_string(r);
    case 1: case 7: return std::to_string(int_value(r));
    case 2: return double_text(double_value(r));
    // write repeats this rule as r % 4 != 1; the two must change together, or the JSON and the
    // file disagree.
    case 3: return r % 4 == 1 ? "false" : "true";
    case 4: return std::to_string(day_value(r));
    case 5: return std::to_string(timestamp_value(r));
    default: return std::to_string(time_value(r));
  }
}

Status write(const std::string& path) {
  const auto schema = std::make_shared<const Schema>(kFields);
  GRIDPACK_ASSIGN_OR_RETURN(OutputFile file, OutputFile::create(path));
  GRIDPACK_ASSIGN_OR_RETURN(auto writer, parquet::FileWriter::create(
                                             std::move(file), schema,
                                             parquet::build_writer_settings(kRowGroupRows)));
  for (std::size_t first = 0; first < kRows; first += kBatchRows) {
    const std::size_t rows = std::min(kBatchRows, kRows - first);
    // Both vectors are indexed by field number: texts is filled at 0 alone, values from 1 on, and
    // the other slots stay default-built.
    std::vector<Utf8Column> texts(kFields.size());
    std::vector<ValueColumn> values(kFields.size());
    Utf8ColumnBuilder labels;
    for (std::size_t r = first; r < first + rows; ++r) {
      if (is_null(0, r)) labels.append_null(); else labels.append(expected_text(0, r));
    }
    GRIDPACK_ASSIGN_OR_RETURN(texts[0], labels.finish());
    for (std::size_t c = 1; c < kFields.size(); ++c) {
      ValueColumnBuilder builder(kFields[c].type);
      for (std::size_t r = first; r < first + rows; ++r) {
        if (is_null(c, r)) {
          builder.append_null();
          continue;
        }
        switch (kFields[c].type) {
          case ColumnType::float64: builder.append_double(double_value(r)); break;
          case ColumnType::boolean: builder.append_boolean(r % 4 != 1); break;
          case ColumnType::date32: builder.append_days(static_cast<std::int32_t>(day_value(r))); break;
          case ColumnType::timestamp_us: builder.append_int64(timestamp_value(r)); break;
          case ColumnType::time64_us: builder.append_int64(time_value(r)); break;
          default: builder.append_int64(int_value(r)); break;
        }
      }
      values[c] = builder.finish();
    }
    GRIDPACK_ASSIGN_OR_RETURN(RecordBatch batch, RecordBatch::make(schema, std::move(texts), std::move(values)));
    GRIDPACK_TRY(writer->write_batch(batch));
  }
  return writer->close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (auto status = write(dir + "/typed.parquet"); !status) {
    std::fprintf(stderr, "typed.parquet: %s\n", status.error().chain().c_str());
    return 1;
  }
  // {"columns": [...], "rows": [[text or null, ...], ...]}
  std::string json = "{\"columns\":[";
  // Names and texts go into the JSON unescaped, which works as long as none holds a quote,
  // backslash or control character.
  for (std::size_t c = 0; c < kFields.size(); ++c) json += (c ? ",\"" : "\"") + kFields[c].name + "\"";
  json += "],\"rows\":[";
  for (std::size_t r = 0; r < kRows; ++r) {
    json += r ? ",[" : "[";
    for (std::size_t c = 0; c < kFields.size(); ++c) {
      json += c ? "," : "";
      // Numbers are quoted because a JavaScript number would round the int64 limits, being exact
      // for integers only up to 2^53.
      json += is_null(c, r) ? "null" : "\"" + expected_text(c, r) + "\"";
    }
    json += "]";
  }
  json += "]}\n";
  std::ofstream(dir + "/typed.json") << json;
  return 0;
}
