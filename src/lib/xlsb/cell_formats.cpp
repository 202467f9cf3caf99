/*
 * Collects number formats and cell formats from a stream of binary records into a builder, which
 * makes the finished table once the records run out. Cell formats refer to number formats by id,
 * and they are added in the order they are stored. A failed read of a record or a field ends the
 * whole reading with that error.
 */
#include "xlsb/cell_formats.hpp"

#include <string>

#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"

namespace gridpack::xlsb {

Result<CellFormats> read_cell_formats(RecordReader& reader) {
  CellFormats::Builder formats;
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
        formats.add_number_format(id, code);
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
        // Read only to move the cursor past this field, as the number format id comes after it.
        GRIDPACK_TRY(cursor.u16());  // Parent style format.
        GRIDPACK_ASSIGN_OR_RETURN(const std::uint16_t format_id, cursor.u16());
        formats.add_cell_format(format_id);
        break;
      }
      // Other record types are passed over with their payload unread.
      default:
        break;
    }
  }
  return formats.finish();
}

}  // namespace gridpack::xlsb
