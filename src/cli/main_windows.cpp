// gridpack: converts one worksheet of an .xlsx or .xlsb workbook to Parquet.
// The entry on Windows: the C runtime splits the UTF-16 command line into
// words by its own rules, and each word is carried on as WTF-8, so that a
// path with any name Windows accepts reaches the file calls unchanged.
#include <string>
#include <string_view>
#include <vector>

#include "cli/entry.hpp"
#include "platform/windows/wtf8.hpp"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(gridpack::windows::wtf8_from_utf16(argv[i]));
  const std::vector<std::string_view> words(texts.begin(), texts.end());
  gridpack::cli::run_process(words);
}
