// Writes a set of Parquet files with gridpack's writer, and a manifest.json
// describing what each should contain, into the directory named on the
// command line. check.mjs reads them back with independent readers.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace {

using gridpack::RecordBatch;
using gridpack::Result;
using gridpack::SchemaPtr;
using gridpack::Status;
using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

struct Fixture {
  std::string file;
  std::uint64_t batch_size = 0;
  std::vector<std::string> columns;
  std::vector<Rows> batches;
  std::vector<std::size_t> row_groups;     // Expected rows per row group.
  bool big = false;                        // Rows are produced by big_cell(); not listed.
  bool small_pages = false;                // Tiny page and dictionary limits.
  std::vector<std::string> fallback = {};  // Columns whose chunks all fall back to PLAIN.
};

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The cell of the large fixture, which check.mjs recomputes with the same
// formulas: a high-cardinality column long enough to overflow a 1 MiB
// dictionary, a low-cardinality one, and one with a null every 7th row.
Cell big_cell(std::size_t row, std::size_t col) {
  switch (col) {
    case 0:
      return "unique value number " + std::to_string(row) + " padded to make the dictionary large";
    case 1:
      return "category " + std::to_string(row % 5);
    default:
      if (row % 7 == 3) return std::nullopt;
      return std::to_string(row * 37 % 1000);
  }
}

Result<RecordBatch> make_batch(const SchemaPtr& schema, const Rows& rows) {
  std::vector<gridpack::Utf8Column> columns;
  for (std::size_t c = 0; c < schema->num_fields(); ++c) {
    gridpack::Utf8ColumnBuilder builder;
    for (const auto& row : rows) {
      if (row[c]) {
        builder.append(*row[c]);
      } else {
        builder.append_null();
      }
    }
    GRIDPACK_ASSIGN_OR_RETURN(auto column, builder.finish());
    columns.push_back(std::move(column));
  }
  return RecordBatch::make(schema, std::move(columns));
}

Status write_fixture(const std::string& dir, const Fixture& f) {
  const SchemaPtr schema = gridpack::make_utf8_schema(f.columns);
  GRIDPACK_ASSIGN_OR_RETURN(auto file, gridpack::OutputFile::create(dir + "/" + f.file));
  auto settings = gridpack::parquet::build_writer_settings(f.batch_size);
  if (f.small_pages) {
    // Many pages per chunk, dictionaries that overflow part way through a
    // chunk, and runs cut short by the page row limit.
    settings.write_batch_size = 10;
    settings.data_page_row_limit = 37;
    settings.data_page_size_limit = 600;
    settings.dictionary_page_size_limit = 1500;
  }
  GRIDPACK_ASSIGN_OR_RETURN(auto writer, gridpack::parquet::FileWriter::create(
                                             std::move(file), schema, std::move(settings)));
  for (const Rows& rows : f.batches) {
    GRIDPACK_ASSIGN_OR_RETURN(auto batch, make_batch(schema, rows));
    GRIDPACK_TRY(writer->write_batch(batch));
  }
  return writer->close();
}

std::string manifest_entry(const Fixture& f) {
  std::string out = "{\"file\":" + json_string(f.file) + ",\"columns\":[";
  for (std::size_t i = 0; i < f.columns.size(); ++i) {
    out += (i ? "," : "") + json_string(f.columns[i]);
  }
  out += "],\"row_groups\":[";
  for (std::size_t i = 0; i < f.row_groups.size(); ++i) {
    out += (i ? "," : "") + std::to_string(f.row_groups[i]);
  }
  out += "],\"fallback\":[";
  for (std::size_t i = 0; i < f.fallback.size(); ++i) {
    out += (i ? "," : "") + json_string(f.fallback[i]);
  }
  out += "],\"big\":";
  out += f.big ? "true" : "false";
  out += ",\"rows\":[";
  bool first = true;
  if (!f.big) {
    for (const Rows& rows : f.batches) {
      for (const auto& row : rows) {
        out += first ? "[" : ",[";
        first = false;
        for (std::size_t c = 0; c < row.size(); ++c) {
          out += (c ? "," : "") + (row[c] ? json_string(*row[c]) : std::string("null"));
        }
        out += "]";
      }
    }
  }
  return out + "]}";
}

std::vector<Fixture> fixtures() {
  const std::string long_a(100, 'a');
  const std::string long_z = std::string(70, 'z') + "tail";
  // 30 three-byte characters: the 64-byte cut falls inside the 22nd.
  std::string long_euro;
  for (int i = 0; i < 30; ++i) long_euro += "\xE2\x82\xAC";
  std::vector<Fixture> out;

  out.push_back(Fixture{"mixed.parquet",
                        3,
                        {"name", "Größe mit Leerzeichen", "empty", "all null", "long"},
                        {{{"alpha", "Ünïcödé", "", std::nullopt, long_a},
                          {"beta", std::nullopt, "", std::nullopt, long_z},
                          {"gamma", "日本語", std::nullopt, std::nullopt, long_euro}},
                         {{"delta", "x", "", std::nullopt, "short"},
                          {std::nullopt, "y", "", std::nullopt, std::nullopt},
                          {"epsilon", "z", "", std::nullopt, "a"}},
                         {{"zeta", "emoji 😀", "", std::nullopt, long_euro}}},
                        {3, 3, 1}});

  out.push_back(Fixture{"split.parquet", 3, {"c"}, {{{"1"}, {"2"}}, {}, {{"3"}, {"4"}}}, {3, 1}});

  out.push_back(Fixture{"empty.parquet", 5000, {"first", "zweite Spalte"}, {}, {}});

  Fixture big{"big.parquet", 50000, {"unique", "category", "sparse"}, {}, {50000}, true};
  big.fallback = {"unique"};
  for (std::size_t start = 0; start < 50000; start += 5000) {
    Rows rows;
    for (std::size_t r = start; r < start + 5000; ++r) {
      rows.push_back({big_cell(r, 0), big_cell(r, 1), big_cell(r, 2)});
    }
    big.batches.push_back(std::move(rows));
  }
  out.push_back(std::move(big));

  // Pseudo-random texts of 0 to 40 characters from a mixed alphabet, about
  // one in five null, over 2600 rows in batches of varying size.
  Fixture stress{"small_pages.parquet", 1000, {"few", "many", "sparse"}, {}, {1000, 1000, 600}};
  stress.small_pages = true;
  stress.fallback = {"many", "sparse"};
  const char* alphabet[] = {"a", "b", "Z", "0", " ", "é", "€", "😀", "ß", "\t"};
  std::uint64_t state = 42;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  std::size_t row = 0;
  for (std::size_t size : {1u, 999u, 3u, 400u, 0u, 1197u}) {
    Rows rows;
    for (std::size_t r = 0; r < size; ++r, ++row) {
      std::vector<Cell> cells;
      cells.push_back(Cell("w" + std::to_string(next() % 6)));
      std::string text;
      for (std::uint32_t n = next() % 41; n > 0; --n) text += alphabet[next() % 10];
      cells.push_back(text);
      cells.push_back(next() % 5 == 0 ? Cell() : Cell(std::to_string(next() % 300)));
      rows.push_back(std::move(cells));
    }
    stress.batches.push_back(std::move(rows));
  }
  out.push_back(std::move(stress));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::string manifest = "[";
  bool first = true;
  for (const Fixture& f : fixtures()) {
    if (auto status = write_fixture(dir, f); !status) {
      std::fprintf(stderr, "%s: %s\n", f.file.c_str(), status.error().chain().c_str());
      return 1;
    }
    manifest += (first ? "" : ",\n") + manifest_entry(f);
    first = false;
  }
  manifest += "]\n";
  std::ofstream(dir + "/manifest.json") << manifest;
  return 0;
}
