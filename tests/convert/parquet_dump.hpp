// Reads a Parquet file back for a test.
//
// dump_parquet gives the table as one line of JSON,
//   {"columns":[names...],"rows":[[text or null, ...], ...]}
// and dump_footer_entries the footer's key-value entries as "key=value"
// lines in file order (the long "ARROW:schema" value shown as "...").
//
// Both read with the tests' own reader (parquet/table_reader.hpp), which
// needs nothing outside the build, so the unit and e2e tiers run without
// Node. Where the environment has GRIDPACK_READ_BACK=duckdb (every case
// registered under another tier, and the e2e cases registered again under
// interop: see gridpack_add_test), the file is also read by DuckDB through
// Node; the test then compares DuckDB's text, and fails if the own reader
// read anything else.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "parquet/table_reader.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "support/requirements.hpp"

namespace gridpack::test_support {

namespace parquet_dump_detail {

inline bool duckdb_wanted() {
  const char* reader = std::getenv("GRIDPACK_READ_BACK");
  return reader != nullptr && std::string_view(reader) == "duckdb";
}

// `script` (under the project) run by node with `arguments`: its standard
// output and error.
inline std::string run_node(const std::string& script, const std::string& arguments) {
  if (::testing::AssertionResult node = test_support::node_present(); !node) {
    ADD_FAILURE() << node.message();
    return "<node missing>";
  }
  const std::string command = std::string("node ") + GRIDPACK_SOURCE_DIR + "/" + script + " " + arguments + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// What the own reader makes of `path` through `show`, or the reason it
// could not read it.
template <typename Show>
std::string read_own(const std::string& path, Show show) {
  try {
    return show(test_support::read_table(test_support::read_file_bytes(path)));
  } catch (const std::exception& error) {
    return std::string("<cannot read ") + path + ": " + error.what() + ">";
  }
}

// The own reader's text, or DuckDB's when it is wanted, which the own
// reader's must then equal.
inline std::string read_back(const std::string& own, const std::string& script, const std::string& path) {
  if (!duckdb_wanted()) return own;
  const std::string duckdb = run_node(script, "'" + path + "'");
  EXPECT_EQ(own, duckdb) << "the tests' own Parquet reader and DuckDB read " << path << " differently";
  return duckdb;
}

}  // namespace parquet_dump_detail

inline std::string dump_parquet(const std::string& path) {
  namespace detail = parquet_dump_detail;
  std::string text = detail::read_back(
      detail::read_own(path, [](const test_support::Table& table) {
        return test_support::table_json(table) + "\n";
      }),
      "scripts/show-parquet.mjs --json --limit all", path);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

inline std::string dump_footer_entries(const std::string& path) {
  namespace detail = parquet_dump_detail;
  const std::string own = detail::read_own(path, [](const test_support::Table& table) {
    std::string lines;
    for (const auto& [key, value] : table.footer_entries) {
      lines += key + "=" + (key == "ARROW:schema" ? std::string("...") : value) + "\n";
    }
    return lines;
  });
  return detail::read_back(own, "tests/e2e/footer_entries.mjs", path);
}

}  // namespace gridpack::test_support
