// The parsed command line: one field per value option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/conversion_config.hpp"

namespace gridpack::cli {

struct Args {
  std::string input;   // Platform path as typed; never empty, maybe not UTF-8.
  std::string output;  // Platform path as typed; never empty, maybe not UTF-8.
  std::optional<std::string> sheet_name;     // Well-formed UTF-8, may be empty.
  std::optional<std::uint64_t> sheet_index;  // 0-based.
  bool all_sheets = false;  // Every worksheet into the folder `output`.
  std::uint64_t skip_rows = 0;
  std::uint64_t batch_size = 5000;
  ColumnTypes types = ColumnTypes::text;

  bool operator==(const Args&) const = default;
};

}  // namespace gridpack::cli
