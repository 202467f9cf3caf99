// Expected console text of the end-to-end tests, written with IN@ and OUT@
// standing for the input and output paths of the run.
#pragma once

#include <string>
#include <utility>

namespace gridpack::testing {

inline std::string with_paths(std::string text, const std::string& in, const std::string& out) {
  for (auto [key, value] : {std::pair{std::string("IN"), in}, std::pair{std::string("OUT"), out}}) {
    for (std::size_t at = text.find(key + "@"); at != std::string::npos; at = text.find(key + "@")) {
      text.replace(at, key.size() + 1, value);
    }
  }
  return text;
}

}  // namespace gridpack::testing
