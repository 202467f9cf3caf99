#include <optional>

#include <fmt/format.h>

#include "platform/mapped_file.hpp"
#include "xlsx/cell_styles.hpp"
#include "package/relationships.hpp"
#include "xlsx/shared_strings.hpp"
#include "xlsx/workbook_part.hpp"
#include "xlsx/xlsx_reader.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {

struct XlsxWorkbook::State {
  std::optional<MappedFile> file;  // Holds the bytes when opened from a path.
  std::string_view bytes;
  std::optional<ZipArchive> archive;
  std::vector<std::string> sheet_names;
  std::vector<std::string> sheet_parts;  // Parallel to sheet_names; empty when unresolved.
  std::vector<std::string> sheet_types;  // Relationship type of each sheet.
  SharedStrings strings;
  CellStyles styles;
  bool date1904 = false;
};

XlsxWorkbook::XlsxWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
XlsxWorkbook::XlsxWorkbook(XlsxWorkbook&&) noexcept = default;
XlsxWorkbook& XlsxWorkbook::operator=(XlsxWorkbook&&) noexcept = default;
XlsxWorkbook::~XlsxWorkbook() = default;

Result<XlsxWorkbook> XlsxWorkbook::open(const std::string& path) {
  GRIDPACK_ASSIGN_OR_RETURN(MappedFile file, MappedFile::open(path));
  auto state = std::make_unique<State>();
  state->file.emplace(std::move(file));
  state->bytes = state->file->bytes();
  return load(std::move(state));
}

Result<XlsxWorkbook> XlsxWorkbook::open_memory(std::string_view bytes) {
  auto state = std::make_unique<State>();
  state->bytes = bytes;
  return load(std::move(state));
}

Result<XlsxWorkbook> XlsxWorkbook::load(std::unique_ptr<State> state) {
  GRIDPACK_ASSIGN_OR_RETURN(ZipArchive archive, ZipArchive::open(state->bytes));
  state->archive.emplace(std::move(archive));
  const ZipArchive& zip = *state->archive;

  GRIDPACK_ASSIGN_OR_RETURN(const std::vector<Relationship> package_rels, read_relationships(zip, ""));
  const Relationship* document = nullptr;
  for (const Relationship& rel : package_rels) {
    if (!rel.external && is_relationship_type(rel.type, "officeDocument")) {
      document = &rel;
      break;
    }
  }
  if (document == nullptr) return fail("the package has no office document relationship");
  const std::string workbook_name = document->target;
  GRIDPACK_ASSIGN_OR_RETURN(const std::string workbook_xml, read_small_part(zip, workbook_name));
  GRIDPACK_ASSIGN_OR_RETURN(WorkbookPart workbook, parse_workbook_part(workbook_xml));
  GRIDPACK_ASSIGN_OR_RETURN(const std::vector<Relationship> workbook_rels,
                            read_relationships(zip, workbook_name));
  state->date1904 = workbook.date1904;

  for (SheetEntry& sheet : workbook.sheets) {
    std::string part;
    std::string type;
    for (const Relationship& rel : workbook_rels) {
      if (rel.id == sheet.relationship_id && !rel.external) {
        part = rel.target;
        type = rel.type;
        break;
      }
    }
    state->sheet_names.push_back(std::move(sheet.name));
    state->sheet_parts.push_back(std::move(part));
    state->sheet_types.push_back(std::move(type));
  }

  for (const Relationship& rel : workbook_rels) {
    if (rel.external) continue;
    if (is_relationship_type(rel.type, "sharedStrings")) {
      GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> part, zip.open_part(rel.target));
      GRIDPACK_ASSIGN_OR_RETURN(state->strings, SharedStrings::read(std::move(part)));
    } else if (is_relationship_type(rel.type, "styles")) {
      GRIDPACK_ASSIGN_OR_RETURN(const std::string styles_xml, read_small_part(zip, rel.target));
      GRIDPACK_ASSIGN_OR_RETURN(state->styles, CellStyles::parse(styles_xml));
    }
  }
  return XlsxWorkbook(std::move(state));
}

const std::vector<std::string>& XlsxWorkbook::sheet_names() const { return state_->sheet_names; }

bool XlsxWorkbook::date1904() const { return state_->date1904; }

Result<XlsxSheetStream> XlsxWorkbook::open_sheet(std::string_view name) const {
  const State& state = *state_;
  for (std::size_t i = 0; i < state.sheet_names.size(); ++i) {
    if (state.sheet_names[i] != name) continue;
    if (is_relationship_type(state.sheet_types[i], "chartsheet")) {
      return fail(fmt::format("sheet '{}' is a chart sheet", name));
    }
    if (state.sheet_parts[i].empty()) return fail(fmt::format("sheet '{}' has no part", name));
    if (!is_relationship_type(state.sheet_types[i], "worksheet")) {
      return fail(fmt::format("sheet '{}' is not a worksheet", name));
    }
    GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> part, state.archive->open_part(state.sheet_parts[i]));
    XlsxSheetStream stream(XmlTokenizer(std::move(part)), state.strings, state.styles, state.date1904);
    GRIDPACK_TRY(stream.read_to_sheet_data());
    if (!stream.has_dimension_) {
      stream.archive_ = &*state.archive;
      stream.part_name_ = state.sheet_parts[i];
    }
    return stream;
  }
  return fail(fmt::format("no sheet named '{}'", name));
}

}  // namespace gridpack
