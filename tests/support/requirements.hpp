// What some test tiers need from the machine: the shared corpus of real
// workbooks next to the project (tier "corpus") and Node with the reader
// packages of tests/interop (tiers "interop", "corpus" and "slow"; never
// the quick tiers "unit" and "e2e"). A test that needs
// one asserts it first, so that a missing one fails the test with a message
// saying what to install, never skips it silently.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace gridpack::test_support {

// The shared corpus: <project>/../shared/corpus.
inline std::filesystem::path corpus_root() {
  return std::filesystem::path(GRIDPACK_SOURCE_DIR) / ".." / "shared" / "corpus";
}

inline ::testing::AssertionResult corpus_present() {
  if (std::filesystem::is_directory(corpus_root())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the shared corpus of real workbooks is missing at " << corpus_root()
         << "; the tests labelled corpus need it (run the others with ctest -LE corpus)";
}

inline ::testing::AssertionResult node_present() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? std::string_view() : std::string_view(path);
  bool found = false;
  while (!found) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      std::error_code error;
      found = std::filesystem::is_regular_file(std::filesystem::path(dir) / "node", error);
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  const std::filesystem::path packages =
      std::filesystem::path(GRIDPACK_SOURCE_DIR) / "tests" / "interop" / "node_modules";
  if (!found) {
    return ::testing::AssertionFailure()
           << "node is not on the PATH; this test reads Parquet files back with "
              "Node readers (scripts/setup.sh installs them)";
  }
  if (!std::filesystem::is_directory(packages)) {
    return ::testing::AssertionFailure()
           << "the Node reader packages are missing at " << packages << " (scripts/setup.sh installs them)";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace gridpack::test_support
