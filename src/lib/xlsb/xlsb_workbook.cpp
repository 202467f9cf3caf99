// The .xlsb format's part readers: its workbook, shared strings and styles
// parts are records.
#include "xlsb/xlsb_workbook.hpp"

#include <span>
#include <string>
#include <utility>

#include "core/ascii.hpp"
#include "xlsb/cell_formats.hpp"
#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"
#include "xlsb/shared_strings.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack::xlsb {
namespace {

// REQUIRES: `suffix` holds no upper-case ASCII letter.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_lower_ascii(text.substr(text.size() - suffix.size()), suffix);
}

Result<RecordReader> open_records(const ZipArchive& archive, std::string_view part) {
  GRIDPACK_ASSIGN_OR_RETURN(auto source, archive.open_part(part));
  return RecordReader(std::move(source));
}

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

// A sheet entry: visibility and tab id (4 bytes each), relationship id, name.
Result<SheetEntry> read_sheet_entry(std::span<const std::uint8_t> payload) {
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

// The sheet list and the date system, from the workbook part's records.
Result<WorkbookPart> read_workbook(const ZipArchive& archive, std::string_view part_name) {
  if (!ends_with_ignoring_case(part_name, ".bin")) return fail("not a binary workbook part");
  GRIDPACK_ASSIGN_OR_RETURN(RecordReader reader, open_records(archive, part_name));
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

Result<SharedStringTable> read_strings(const ZipArchive& archive, std::string_view part_name) {
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> part, archive.open_part_read_ahead(part_name));
  const std::uint64_t part_size = part->size_hint();
  RecordReader reader(std::move(part));
  return read_shared_strings(reader, part_size);
}

Result<CellFormats> read_styles(const ZipArchive& archive, std::string_view part_name) {
  GRIDPACK_ASSIGN_OR_RETURN(RecordReader reader, open_records(archive, part_name));
  return read_cell_formats(reader);
}

}  // namespace

const PartReaders kXlsbPartReaders = {&read_workbook, &read_strings, &read_styles, "xlsb", "xlsx", ".xml"};

}  // namespace gridpack::xlsb
