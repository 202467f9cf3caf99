// Reads a Parquet file back with an independent reader (DuckDB, through
// scripts/show-parquet.mjs) as one line of JSON:
//   {"columns":[names...],"rows":[[text or null, ...], ...]}
#pragma once

#include <cstdio>
#include <string>

#include "support/requirements.hpp"

namespace gridpack::test_support {

inline std::string dump_parquet(const std::string& path) {
  if (::testing::AssertionResult node = node_present(); !node) {
    ADD_FAILURE() << node.message();
    return "<node missing>";
  }
  const std::string command = std::string("node ") + GRIDPACK_SOURCE_DIR +
                              "/scripts/show-parquet.mjs --json --limit all '" + path + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace gridpack::test_support
