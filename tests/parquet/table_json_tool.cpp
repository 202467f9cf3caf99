// Prints the tests' own reading (table_reader.hpp) of each Parquet file
// named on the command line as one line of table_json, so that the interop
// checks can hold it to DuckDB's reading of the same file. Exits 1, saying
// why on standard error, at the first file it cannot read.
//   parquet_table_json FILE...
#include <cstdio>
#include <exception>
#include <string>

#include "parquet/table_reader.hpp"
#include "parquet/thrift_compact_reader.hpp"

int main(int argc, char** argv) {
  namespace test_support = gridpack::test_support;
  for (int i = 1; i < argc; ++i) {
    try {
      const std::string json = test_support::table_json(test_support::read_table(test_support::read_file_bytes(argv[i])));
      std::fwrite(json.data(), 1, json.size(), stdout);
      std::fputc('\n', stdout);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "cannot read %s: %s\n", argv[i], error.what());
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
