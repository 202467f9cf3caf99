// The options gridpack accepts, in display order. The parser, the help text
// and the usage lines all read this one table, and so, at build time, do the
// man page's option list and the shell completions (generate_docs.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace gridpack::cli {

enum class OptionId { input, output, all_sheets, sheet_name, sheet_index, skip_rows, batch_size, types, help, version };

enum class ValueKind {
  path,              // any non-empty word, kept as raw bytes
  text,              // any well-formed UTF-8 word, the empty one included
  unsigned_integer,  // read by read_unsigned
  choice,            // one of the spec's `choices`, exactly
  flag,              // takes no value
};

struct OptionSpec {
  OptionId id;
  std::string_view long_name;   // With its leading "--".
  char short_name;              // '\0' when the option has none.
  std::string_view value_name;  // Empty for flags.
  bool required;
  std::string_view default_word;  // Empty when the option has no default.
  ValueKind kind;
  std::string_view help;
  // The man page's paragraph, in plain text: option names in it are set in
  // bold, and "Required." or "Default: ..." is added from the fields above.
  std::string_view manual;
  // choice: the words accepted, in the order error messages list them.
  std::span<const std::string_view> choices = {};
};

// The words --types accepts.
inline constexpr std::array<std::string_view, 2> kTypesChoices{"text", "auto"};

inline constexpr std::size_t kOptionCount = 10;

inline constexpr std::array<OptionSpec, kOptionCount> kOptions{{
    {OptionId::input, "--input", 'i', "INPUT", true, "", ValueKind::path,
     "Input Excel file path (.xlsx or .xlsb)",
     "Input Excel file path (.xlsx or .xlsb). The extension, in any case, chooses the reader; "
     ".xlsm, .xltx, .xltm and .xlam are read as .xlsx.", {}},
    {OptionId::output, "--output", 'o', "OUTPUT", true, "", ValueKind::path,
     "Output Parquet file path", "Output Parquet file path (with --all-sheets, the folder of the "
     "outputs). An existing file is replaced.", {}},
    {OptionId::all_sheets, "--all-sheets", '\0', "", false, "", ValueKind::flag,
     "Convert every worksheet into the folder OUTPUT",
     "Convert every worksheet, in workbook order and hidden ones included, each into "
     "OUTPUT/<sheet name>.parquet: OUTPUT is a folder, made when missing (its parent must exist). "
     "Characters a Windows file name cannot hold, and dots or spaces at the end, become _; a device "
     "name such as CON gets a _ after it; names that are then the same but for letter case get _2, "
     "_3, ... in workbook order. Chart, dialog and macro sheets are skipped with a line each. A sheet "
     "that fails is reported and the others are still converted; the status is then 1. Cannot be "
     "used with --sheet-name or --sheet-index.", {}},
    {OptionId::sheet_name, "--sheet-name", '\0', "SHEET_NAME", false, "", ValueKind::text,
     "Sheet name to process (optional, defaults to first sheet)",
     "Sheet name to process. Without it (and without --sheet-index) the first sheet is "
     "converted. When both are given the name wins.", {}},
    {OptionId::sheet_index, "--sheet-index", '\0', "SHEET_INDEX", false, "",
     ValueKind::unsigned_integer, "Sheet index to process (optional, starts from 0)",
     "Sheet index to process, starting from 0, in the workbook's own order.", {}},
    {OptionId::skip_rows, "--skip-rows", '\0', "SKIP_ROWS", false, "0",
     ValueKind::unsigned_integer, "Number of rows to skip",
     "Number of rows to skip after the first row of the sheet's extent before the header row.", {}},
    {OptionId::batch_size, "--batch-size", '\0', "BATCH_SIZE", false, "5000",
     ValueKind::unsigned_integer, "Batch size for processing",
     "Number of rows per batch; each batch becomes one row group of the output.", {}},
    {OptionId::types, "--types", '\0', "TYPES", false, "text", ValueKind::choice,
     "Column types: text or auto",
     "Column types. With text every column is nullable UTF-8 text. With auto each column gets the "
     "narrowest type that holds every one of its data cells exactly: BOOLEAN, INT64, DOUBLE, DATE, "
     "TIMESTAMP or TIME (microseconds, no time zone), decided from every cell of the column below "
     "the header row; any other column stays text. Error cells in a column that is not text are "
     "stored as null and reported.",
     kTypesChoices},
    {OptionId::help, "--help", 'h', "", false, "", ValueKind::flag, "Print help",
     "Print help and exit.", {}},
    {OptionId::version, "--version", 'V', "", false, "", ValueKind::flag, "Print version",
     "Print version and exit.", {}},
}};

// The table row of `id`.
constexpr const OptionSpec& option_spec(OptionId id) {
  return kOptions[static_cast<std::size_t>(id)];
}

// The option as messages name it: "--skip-rows <SKIP_ROWS>", or the bare long
// name for a flag.
inline std::string option_with_value(const OptionSpec& spec) {
  std::string out(spec.long_name);
  if (!spec.value_name.empty()) {
    out += " <";
    out += spec.value_name;
    out += '>';
  }
  return out;
}

}  // namespace gridpack::cli
