// What one conversion is asked to do: the values of the command line, and
// what a caller of the library gives besides them (where the bytes go, a
// stop token).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "convert/output_sink.hpp"

namespace gridpack {

// How the output's columns are typed: every one as text, or each as the
// narrowest type that holds every one of its data cells.
enum class ColumnTypes : std::uint8_t { text, automatic };

struct ConversionConfig {
  std::string input_path;   // Platform path, unchanged from the command line.
  std::string output_path;  // Platform path, unchanged from the command line.
  std::optional<std::string> sheet_name;
  std::optional<std::uint64_t> sheet_index;  // 0-based.
  std::uint64_t skip_rows = 0;
  std::uint64_t batch_size = 5000;
  ColumnTypes types = ColumnTypes::text;
  // Batch workers that may be at work at once, and so one less than the
  // chunks that may exist at once: one per processor when unset, which is
  // what the command line always leaves it. Tests set it.
  std::optional<std::size_t> busy_slots;
  // What makes the sink the Parquet bytes go to, given the output path: the
  // output file at that path when empty (convert/output_sink.hpp).
  OutputSinkFactory make_sink;
  // A stop requested here cancels the conversion: it ends with the
  // interrupted error ("Interrupted") and the sink is dropped unclosed, so
  // that nothing is left at the output.
  std::stop_token stop;
};

}  // namespace gridpack
