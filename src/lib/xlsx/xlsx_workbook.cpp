// The .xlsx format's part readers: its workbook, shared strings and styles
// parts are XML.
#include "xlsx/xlsx_workbook.hpp"

#include "package/relationships.hpp"
#include "xlsx/cell_formats.hpp"
#include "xlsx/shared_strings.hpp"
#include "xlsx/workbook_part.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack::xlsx {
namespace {

// The workbook part is read whole into one string first, because read_workbook_part parses it from
// memory.
Result<WorkbookPart> read_workbook(const ZipArchive& archive, std::string_view part_name) {
  GRIDPACK_ASSIGN_OR_RETURN(const std::string xml, read_small_part(archive, part_name));
  return read_workbook_part(xml);
}

// Unlike the other two parts, the strings are parsed from a byte source, which the parser takes
// over, so no string here holds the whole XML.
Result<SharedStringTable> read_strings(const ZipArchive& archive, std::string_view part_name) {
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> part, archive.open_part_read_ahead(part_name));
  return read_shared_strings(std::move(part));
}

Result<CellFormats> read_styles(const ZipArchive& archive, std::string_view part_name) {
  GRIDPACK_ASSIGN_OR_RETURN(const std::string xml, read_small_part(archive, part_name));
  return read_cell_formats(xml);
}

}  // namespace

// The three function pointers are matched to the fields of PartReaders by position.
const PartReaders kXlsxPartReaders = {&read_workbook, &read_strings, &read_styles, "xlsx", "xlsb", ".bin"};

}  // namespace gridpack::xlsx
