#include "xlsb/cell_formats.hpp"

#include <string>

#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"

namespace gridpack::xlsb {

Result<CellFormats> CellFormats::read(RecordReader& reader) {
  // Format ids are 16-bit, so a table indexed by id holds every custom
  // format's kind; a later definition of an id replaces an earlier one.
  std::vector<DateFormatKind> custom_kind(std::size_t{1} << 16);
  std::vector<bool> is_custom(std::size_t{1} << 16);
  std::vector<std::uint16_t> format_ids;  // Per cell format.
  bool in_cell_formats = false;
  std::string code;
  RecordHeader header;
  while (true) {
    GRIDPACK_ASSIGN_OR_RETURN(const bool more, reader.next(header));
    if (!more) break;
    switch (header.type) {
      case record::kNumberFormat: {
        GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
        PayloadCursor cursor(payload);
        GRIDPACK_ASSIGN_OR_RETURN(const std::uint16_t id, cursor.u16());
        code.clear();
        GRIDPACK_TRY(cursor.wide_string(code));
        custom_kind[id] = classify_format_code(code);
        is_custom[id] = true;
        break;
      }
      case record::kBeginCellFormats:
        in_cell_formats = true;
        break;
      case record::kEndCellFormats:
        in_cell_formats = false;
        break;
      case record::kCellFormat: {
        // The same record also lists cell style formats, which cells never use.
        if (!in_cell_formats) break;
        GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
        PayloadCursor cursor(payload);
        GRIDPACK_TRY(cursor.u16());  // Parent style format.
        GRIDPACK_ASSIGN_OR_RETURN(const std::uint16_t format_id, cursor.u16());
        format_ids.push_back(format_id);
        break;
      }
      default:
        break;
    }
  }
  CellFormats formats;
  formats.kinds_.reserve(format_ids.size());
  for (const std::uint16_t id : format_ids) {
    formats.kinds_.push_back(is_custom[id] ? custom_kind[id] : classify_builtin_format(id));
  }
  return formats;
}

}  // namespace gridpack::xlsb
