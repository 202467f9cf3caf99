// Expected console text of the end-to-end tests, written with IN@ and OUT@
// standing for the input and output paths of the run.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gridpack::test_support {

inline std::string with_paths(std::string text, const std::string& in, const std::string& out) {
  for (auto [key, value] : {std::pair{std::string("IN"), in}, std::pair{std::string("OUT"), out}}) {
    for (std::size_t at = text.find(key + "@"); at != std::string::npos; at = text.find(key + "@")) {
      text.replace(at, key.size() + 1, value);
    }
  }
  return text;
}

// A failure's standard error split into its first line (with its "\n") and
// the messages of the "  caused by: " lines after it; `well_formed` is false
// when any later line is not a cause line.
struct ErrorLines {
  std::string first;
  std::vector<std::string> causes;
  bool well_formed = true;
};

inline ErrorLines split_error_lines(const std::string& text) {
  ErrorLines lines;
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string::npos) {
    lines.first = text;
    return lines;
  }
  lines.first = text.substr(0, first_end + 1);
  const std::string prefix = "  caused by: ";
  for (std::size_t at = first_end + 1; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.starts_with(prefix)) {
      lines.causes.push_back(line.substr(prefix.size()));
    } else {
      lines.well_formed = false;
    }
    at = end + 1;
  }
  return lines;
}

}  // namespace gridpack::test_support
