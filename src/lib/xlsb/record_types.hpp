// Record type numbers of the binary workbook parts that this reader uses.
#pragma once

#include <cstdint>

namespace gridpack::xlsb::record {

// Worksheet part.
inline constexpr std::uint32_t kRowHeader = 0;
inline constexpr std::uint32_t kCellBlank = 1;
inline constexpr std::uint32_t kCellRk = 2;
inline constexpr std::uint32_t kCellError = 3;
inline constexpr std::uint32_t kCellBool = 4;
inline constexpr std::uint32_t kCellReal = 5;
inline constexpr std::uint32_t kCellString = 6;
inline constexpr std::uint32_t kCellSharedString = 7;
inline constexpr std::uint32_t kFormulaString = 8;
inline constexpr std::uint32_t kFormulaNumber = 9;
inline constexpr std::uint32_t kFormulaBool = 10;
inline constexpr std::uint32_t kFormulaError = 11;
// Short cell records: a cell right after another in the same row, written
// without its column, which is one past the previous cell's.
inline constexpr std::uint32_t kShortBlank = 12;
inline constexpr std::uint32_t kShortRk = 13;
inline constexpr std::uint32_t kShortError = 14;
inline constexpr std::uint32_t kShortBool = 15;
inline constexpr std::uint32_t kShortReal = 16;
inline constexpr std::uint32_t kShortString = 17;
inline constexpr std::uint32_t kShortSharedString = 18;
inline constexpr std::uint32_t kCellRichString = 62;
inline constexpr std::uint32_t kBeginSheet = 129;
inline constexpr std::uint32_t kBeginSheetData = 145;
inline constexpr std::uint32_t kEndSheetData = 146;
inline constexpr std::uint32_t kSheetDimension = 148;

// Shared-strings part.
inline constexpr std::uint32_t kSharedStringItem = 19;
inline constexpr std::uint32_t kBeginSharedStrings = 159;

// Styles part.
inline constexpr std::uint32_t kNumberFormat = 44;
inline constexpr std::uint32_t kCellFormat = 47;  // One XF.
inline constexpr std::uint32_t kBeginCellFormats = 617;
inline constexpr std::uint32_t kEndCellFormats = 618;

// Workbook part.
inline constexpr std::uint32_t kEndSheetList = 144;
inline constexpr std::uint32_t kWorkbookProperties = 153;
inline constexpr std::uint32_t kSheetEntry = 156;

}  // namespace gridpack::xlsb::record
