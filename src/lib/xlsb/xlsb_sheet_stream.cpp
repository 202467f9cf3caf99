#include "xlsb/xlsb_sheet_stream.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/compiler.hpp"
#include "workbook/measure_extent.hpp"
#include "workbook/reader_errors.hpp"
#include "workbook/workbook_package.hpp"
#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"

namespace gridpack::xlsb {
namespace {

// Row numbers from here on lie beyond any sheet, so the data ends there.
constexpr std::uint32_t kRowLimit = 1'048'577;

Result<CellErrorKind> error_kind(std::uint8_t code) {
  switch (code) {
    case 0x00: return CellErrorKind::null;
    case 0x07: return CellErrorKind::div0;
    case 0x0F: return CellErrorKind::value;
    case 0x17: return CellErrorKind::ref;
    case 0x1D: return CellErrorKind::name;
    case 0x24: return CellErrorKind::num;
    case 0x2A: return CellErrorKind::na;
    case 0x2B: return CellErrorKind::getting_data;
    default: return unknown_cell_error(fmt::format("code 0x{:02X}", code));
  }
}

// The extent of a dimension record: first row, last row, first column,
// last column. nullopt when the record is too short to hold them or ends
// before it starts: the sheet is then measured, as one without the record.
std::optional<SheetExtent> read_dimension(std::span<const std::uint8_t> payload) {
  if (payload.size() < 16) return std::nullopt;
  PayloadCursor cursor(payload);
  SheetExtent extent;
  extent.first_row = cursor.u32_unchecked();
  extent.last_row = cursor.u32_unchecked();
  extent.first_col = cursor.u32_unchecked();
  extent.last_col = cursor.u32_unchecked();
  if (extent.last_row < extent.first_row || extent.last_col < extent.first_col) return std::nullopt;
  return extent;
}

bool is_short_cell_record(std::uint32_t type) {
  return type >= record::kShortRk && type <= record::kShortSharedString;
}

// The bytes of a cell record's value fields of fixed size, after its column
// and style; a string's text follows its count and is not included.
std::size_t fixed_value_bytes(std::uint32_t type) {
  switch (type) {
    case record::kCellRk:
    case record::kCellSharedString:
    case record::kCellString:
    case record::kFormulaString: return 4;
    case record::kCellReal:
    case record::kFormulaNumber: return 8;
    case record::kCellRichString: return 1 + 4;
    default: return 1;  // Error code, boolean.
  }
}

}  // namespace

Result<XlsbSheetStream> XlsbSheetStream::open(const WorksheetPart& part, const WorkbookTables& tables) {
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> source, part.open());
  GRIDPACK_ASSIGN_OR_RETURN(XlsbSheetStream stream, open(std::move(source), tables, part.name()));
  stream.part_.emplace(part);
  return stream;
}

Result<SheetExtent> XlsbSheetStream::measured_extent() const {
  if (!part_) return fail("the sheet cannot be read a second time");
  GRIDPACK_ASSIGN_OR_RETURN(XlsbSheetStream pass, open(*part_, *tables_));
  return measure_cells(pass);
}

Result<XlsbSheetStream> XlsbSheetStream::open(std::unique_ptr<ByteSource> part, const WorkbookTables& tables,
                                              std::string part_name) {
  XlsbSheetStream stream(RecordReader(std::move(part)), tables, std::move(part_name));
  RecordHeader header;
  GRIDPACK_ASSIGN_OR_RETURN(bool more, stream.reader_.next(header));
  if (!more || header.type != record::kBeginSheet) {
    return part_is_not_worksheet("its first record does not begin a sheet");
  }

  while (true) {
    GRIDPACK_ASSIGN_OR_RETURN(more, stream.reader_.next(header));
    if (!more) return worksheet_without_sheet_data();
    if (header.type == record::kBeginSheetData) return stream;
    if (header.type == record::kSheetDimension) {
      GRIDPACK_ASSIGN_OR_RETURN(const auto payload, stream.reader_.read_payload());
      stream.extent_.declare(read_dimension(payload));
    }
  }
}

std::string XlsbSheetStream::position() const {
  if (!row_seen_) return stream_position(part_name_, std::nullopt, std::nullopt);
  return stream_position(part_name_, row_, failed_col_);
}

Result<bool> XlsbSheetStream::next(StreamedCell& cell) {
  if (failed_) return fail("Sheet stream failed earlier");
  auto result = next_cell(cell);
  if (!result) failed_ = true;
  return result;
}

GRIDPACK_ALWAYS_INLINE Result<bool> XlsbSheetStream::next_cell(StreamedCell& cell) {
  if (finished_) return false;
  RecordHeader header;
  while (true) {
    GRIDPACK_ASSIGN_OR_RETURN(const bool more, reader_.next(header));
    if (!more) return worksheet_ends_inside_sheet_data();
    switch (header.type) {
      case record::kRowHeader: {
        GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader_.read_payload());
        PayloadCursor cursor(payload);
        GRIDPACK_ASSIGN_OR_RETURN(row_, cursor.u32());
        row_seen_ = true;
        last_col_ = UINT32_MAX;
        if (row_ >= kRowLimit) {
          finished_ = true;
          GRIDPACK_TRY(reader_.drain());
          return false;
        }
        break;
      }
      case record::kCellRk:
      case record::kCellError:
      case record::kFormulaError:
      case record::kCellBool:
      case record::kCellReal:
      case record::kCellString:
      case record::kCellSharedString:
      case record::kFormulaString:
      case record::kFormulaNumber:
      case record::kFormulaBool:
      case record::kCellRichString:
      case record::kShortRk:
      case record::kShortError:
      case record::kShortBool:
      case record::kShortReal:
      case record::kShortString:
      case record::kShortSharedString: {
        GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader_.read_payload());
        const std::uint32_t col_before = last_col_;
        if (Status read = read_cell(header.type, payload, cell); !read) [[unlikely]] {
          // The failed cell's column: one past the last for a short record,
          // else its first field when the record holds one.
          if (is_short_cell_record(header.type)) {
            failed_col_ = col_before + 1;
          } else if (payload.size() >= 4) {
            failed_col_ = PayloadCursor(payload).u32_unchecked();
          }
          return gridpack::unexpected(std::move(read).error());
        }
        return true;
      }
      case record::kCellBlank: {
        // Not delivered, but a short record after it counts from its column.
        GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader_.read_payload());
        PayloadCursor cursor(payload);
        GRIDPACK_ASSIGN_OR_RETURN(last_col_, cursor.u32());
        break;
      }
      case record::kShortBlank:
        ++last_col_;
        break;
      case record::kEndSheetData:
        finished_ = true;
        GRIDPACK_TRY(reader_.drain());
        return false;
      default:
        // Every record that is not a cell.
        break;
    }
  }
}

GRIDPACK_ALWAYS_INLINE Status XlsbSheetStream::read_cell(std::uint32_t type,
                                                         std::span<const std::uint8_t> payload,
                                                         StreamedCell& cell) {
  PayloadCursor cursor(payload);
  const bool is_short = is_short_cell_record(type);
  // A short record maps to the cell record of the same value, whose number
  // lies the same distance below.
  if (is_short) type -= record::kShortRk - record::kCellRk;
  // The room for the column, style and value fields is checked once; a
  // string's text is checked as it is read.
  if (payload.size() < (is_short ? 0 : 4) + 4 + fixed_value_bytes(type)) {
    return PayloadCursor::field_past_end();
  }
  cell.col = is_short ? last_col_ + 1 : cursor.u32_unchecked();
  last_col_ = cell.col;
  const std::uint32_t style = cursor.u32_unchecked() & 0xFFFFFF;
  cell.row = row_;
  CellValue& value = cell.value;
  switch (type) {
    case record::kCellRk: {
      const std::uint32_t rk = cursor.u32_unchecked();
      const bool times_100 = (rk & 1) != 0;
      if ((rk & 2) != 0) {
        // A signed 30-bit integer in the upper bits.
        const std::int32_t integer = static_cast<std::int32_t>(rk) >> 2;
        if (times_100) {
          tables_->set_number(value, integer / 100.0, style);
        } else if (tables_->formats.date_kind(style) != DateFormatKind::none) {
          tables_->set_number(value, integer, style);
        } else {
          value.kind = CellKind::integer;
          value.integer = integer;
        }
      } else {
        // The upper 30 bits of a double whose remaining bits are zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        double number;
        std::memcpy(&number, &bits, sizeof number);
        tables_->set_number(value, times_100 ? number / 100.0 : number, style);
      }
      return {};
    }
    case record::kCellReal:
    case record::kFormulaNumber: {
      tables_->set_number(value, cursor.f64_unchecked(), style);
      return {};
    }
    case record::kCellError:
    case record::kFormulaError: {
      // A formula's error result reads as an error cell's: the code byte
      // follows the column and style alike.
      GRIDPACK_ASSIGN_OR_RETURN(value.error, error_kind(cursor.u8_unchecked()));
      value.kind = CellKind::error;
      return {};
    }
    case record::kCellBool:
    case record::kFormulaBool: {
      value.kind = CellKind::boolean;
      value.boolean = cursor.u8_unchecked() != 0;
      return {};
    }
    case record::kCellSharedString: {
      return tables_->set_shared_text(value, cursor.u32_unchecked());
    }
    case record::kCellRichString:
      cursor.u8_unchecked();  // Flags: formatting runs and phonetic text follow the text.
      [[fallthrough]];
    case record::kCellString:
    case record::kFormulaString:
      value.kind = CellKind::text;
      value.text.clear();
      return cursor.wide_string(value.text);
    default:
      return fail("Not a cell record");
  }
}

}  // namespace gridpack::xlsb
