// The .xlsb format's part readers: its workbook, shared strings and styles
// parts are records.
#include "xlsb/xlsb_workbook.hpp"

#include <string>
#include <utility>

#include "core/ascii.hpp"
#include "xlsb/cell_formats.hpp"
#include "xlsb/shared_strings.hpp"
#include "xlsb/workbook_part.hpp"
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

// The sheet list and the date system, from the workbook part's records.
Result<WorkbookPart> read_workbook(const ZipArchive& archive, std::string_view part_name) {
  if (!ends_with_ignoring_case(part_name, ".bin")) return fail("not a binary workbook part");
  GRIDPACK_ASSIGN_OR_RETURN(RecordReader reader, open_records(archive, part_name));
  return read_workbook_part(reader);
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
