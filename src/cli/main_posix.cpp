// gridpack: converts one worksheet of an .xlsx or .xlsb workbook to Parquet.
// The entry on POSIX systems, where the command line arrives as bytes.
#include <string_view>
#include <vector>

#include "cli/entry.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> words;
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  gridpack::cli::run_process(words);
}
