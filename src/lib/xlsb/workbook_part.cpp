#include "xlsb/workbook_part.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"

namespace gridpack::xlsb {
namespace {

// A sheet entry whose relationship id starts at `id_offset`: the
// relationship id (nullable) and the name. `exact` tells whether they end
// where the record ends.
Result<SheetEntry> read_sheet_entry_at(std::span<const std::uint8_t> payload, std::size_t id_offset,
                                       bool& exact) {
  PayloadCursor cursor(payload);
  GRIDPACK_TRY(cursor.skip(id_offset));
  SheetEntry entry;
  GRIDPACK_TRY(cursor.nullable_wide_string(entry.relationship_id));
  GRIDPACK_TRY(cursor.wide_string(entry.name));
  exact = cursor.remaining() == 0;
  return entry;
}

// The visibility that opens a sheet entry: 0 visible, 1 hidden, 2 very
// hidden; shown for any other value.
Result<SheetState> read_sheet_state(std::span<const std::uint8_t> payload) {
  PayloadCursor cursor(payload);
  GRIDPACK_ASSIGN_OR_RETURN(const std::uint32_t state, cursor.u32());
  if (state == 1) return SheetState::hidden;
  if (state == 2) return SheetState::very_hidden;
  return SheetState::visible;
}

// The sheet entry's relationship id and name.
Result<SheetEntry> read_sheet_entry_names(std::span<const std::uint8_t> payload) {
  bool exact = false;
  auto entry = read_sheet_entry_at(payload, 8, exact);
  if (entry && exact) return entry;
  // Some writers put four more bytes before the tab id; that layout is taken
  // only when it fills the record exactly.
  bool wider_exact = false;
  auto wider = read_sheet_entry_at(payload, 12, wider_exact);
  if (wider && wider_exact) return wider;
  return entry;
}

// A sheet entry: visibility and tab id (4 bytes each), relationship id, name.
Result<SheetEntry> read_sheet_entry(std::span<const std::uint8_t> payload) {
  GRIDPACK_ASSIGN_OR_RETURN(SheetEntry entry, read_sheet_entry_names(payload));
  GRIDPACK_ASSIGN_OR_RETURN(entry.state, read_sheet_state(payload));
  return entry;
}

}  // namespace

Result<WorkbookPart> read_workbook_part(RecordReader& reader) {
  WorkbookPart workbook;
  RecordHeader header;
  while (true) {
    GRIDPACK_ASSIGN_OR_RETURN(const bool more, reader.next(header));
    if (!more || header.type == record::kEndSheetList) return workbook;
    if (header.type == record::kWorkbookProperties) {
      GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
      PayloadCursor cursor(payload);
      GRIDPACK_ASSIGN_OR_RETURN(const std::uint32_t flags, cursor.u32());
      workbook.date1904 = (flags & 1) != 0;
    } else if (header.type == record::kSheetEntry) {
      GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
      GRIDPACK_ASSIGN_OR_RETURN(SheetEntry entry, read_sheet_entry(payload));
      workbook.sheets.push_back(std::move(entry));
    }
  }
}

}  // namespace gridpack::xlsb
