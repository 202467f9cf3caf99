#include "xlsb/xlsb_workbook.hpp"

#include <optional>
#include <utility>

#include "core/ascii.hpp"
#include "platform/mapped_file.hpp"
#include "package/relationships.hpp"
#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {
namespace {

namespace record = xlsb::record;

// Relationship parts are small XML; anything larger is not a real workbook.

struct SheetEntry {
  std::string name;
  std::string relationship_id;  // Empty when the entry names no part.
};

// REQUIRES: `suffix` holds no upper-case ASCII letter.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_lower_ascii(text.substr(text.size() - suffix.size()), suffix);
}

// The relationships of `part` to other parts of the package; a part without
// a relationships part has none.
Result<std::vector<Relationship>> read_internal_relationships(const ZipArchive& archive,
                                                              std::string_view part) {
  if (archive.find(relationships_part_name(part)) == nullptr) return std::vector<Relationship>{};
  GRIDPACK_ASSIGN_OR_RETURN(std::vector<Relationship> rels, read_relationships(archive, part));
  std::erase_if(rels, [](const Relationship& rel) { return rel.external; });
  return rels;
}

const Relationship* find_by_type(const std::vector<Relationship>& rels,
                                        std::string_view type_name) {
  for (const auto& rel : rels) {
    if (is_relationship_type(rel.type, type_name)) return &rel;
  }
  return nullptr;
}

Result<xlsb::RecordReader> open_records(const ZipArchive& archive, std::string_view part) {
  GRIDPACK_ASSIGN_OR_RETURN(auto source, archive.open_part(part));
  return xlsb::RecordReader(std::move(source));
}

// A sheet entry whose relationship id starts at `id_offset`: the
// relationship id (nullable) and the name. `exact` tells whether they end
// where the record ends.
Result<SheetEntry> read_sheet_entry_at(std::span<const std::uint8_t> payload, std::size_t id_offset,
                                       bool& exact) {
  xlsb::PayloadCursor cursor(payload);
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

// Reads the sheet list and the date system from the workbook part.
Status read_workbook_part(xlsb::RecordReader& reader, std::vector<SheetEntry>& sheets, bool& date1904) {
  xlsb::RecordHeader header;
  while (true) {
    GRIDPACK_ASSIGN_OR_RETURN(const bool more, reader.next(header));
    if (!more || header.type == record::kEndSheetList) return {};
    if (header.type == record::kWorkbookProperties) {
      GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
      xlsb::PayloadCursor cursor(payload);
      GRIDPACK_ASSIGN_OR_RETURN(const std::uint32_t flags, cursor.u32());
      date1904 = (flags & 1) != 0;
    } else if (header.type == record::kSheetEntry) {
      GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
      GRIDPACK_ASSIGN_OR_RETURN(SheetEntry entry, read_sheet_entry(payload));
      sheets.push_back(std::move(entry));
    }
  }
}

}  // namespace

struct XlsbWorkbook::State {
  std::optional<MappedFile> file;  // Set when opened from a path.
  std::optional<ZipArchive> archive;
  xlsb::WorkbookData data;
  std::vector<std::string> names;
  std::vector<SheetEntry> sheets;  // Parallel to names.
  std::vector<Relationship> workbook_relationships;
};

XlsbWorkbook::XlsbWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
XlsbWorkbook::XlsbWorkbook(XlsbWorkbook&&) noexcept = default;
XlsbWorkbook& XlsbWorkbook::operator=(XlsbWorkbook&&) noexcept = default;
XlsbWorkbook::~XlsbWorkbook() = default;

Result<XlsbWorkbook> XlsbWorkbook::open(const std::string& path) {
  auto state = std::make_unique<State>();
  GRIDPACK_ASSIGN_OR_RETURN(MappedFile file, MappedFile::open(path));
  state->file.emplace(std::move(file));
  GRIDPACK_ASSIGN_OR_RETURN(ZipArchive archive, ZipArchive::open(state->file->bytes()));
  state->archive.emplace(std::move(archive));
  return open_state(std::move(state));
}

Result<XlsbWorkbook> XlsbWorkbook::open_memory(std::string_view bytes) {
  auto state = std::make_unique<State>();
  GRIDPACK_ASSIGN_OR_RETURN(ZipArchive archive, ZipArchive::open(bytes));
  state->archive.emplace(std::move(archive));
  return open_state(std::move(state));
}

Result<XlsbWorkbook> XlsbWorkbook::open_state(std::unique_ptr<State> state) {
  const ZipArchive& archive = *state->archive;

  GRIDPACK_ASSIGN_OR_RETURN(const auto package_rels, read_internal_relationships(archive, ""));
  const Relationship* main = find_by_type(package_rels, "officeDocument");
  // Without package relationships, the usual place of the workbook part.
  const std::string workbook_part = main != nullptr ? main->target : "xl/workbook.bin";
  if (!ends_with_ignoring_case(workbook_part, ".bin")) return fail("Not a binary workbook");
  if (archive.find(workbook_part) == nullptr) return fail("Workbook part " + workbook_part + " is missing");

  {
    GRIDPACK_ASSIGN_OR_RETURN(auto reader, open_records(archive, workbook_part));
    GRIDPACK_TRY(with_context(read_workbook_part(reader, state->sheets, state->data.date1904),
                              "Damaged workbook part"));
  }
  for (const auto& sheet : state->sheets) state->names.push_back(sheet.name);

  GRIDPACK_ASSIGN_OR_RETURN(state->workbook_relationships, read_internal_relationships(archive, workbook_part));
  const auto& rels = state->workbook_relationships;

  if (const Relationship* strings = find_by_type(rels, "sharedStrings");
      strings != nullptr && archive.find(strings->target) != nullptr) {
    const std::uint64_t part_size = archive.find(strings->target)->uncompressed_size;
    GRIDPACK_ASSIGN_OR_RETURN(auto reader, open_records(archive, strings->target));
    GRIDPACK_ASSIGN_OR_RETURN(state->data.strings, with_context(xlsb::SharedStrings::read(reader, part_size),
                                                                "Damaged shared strings"));
  }
  if (const Relationship* styles = find_by_type(rels, "styles");
      styles != nullptr && archive.find(styles->target) != nullptr) {
    GRIDPACK_ASSIGN_OR_RETURN(auto reader, open_records(archive, styles->target));
    GRIDPACK_ASSIGN_OR_RETURN(state->data.formats,
                              with_context(xlsb::CellFormats::read(reader), "Damaged styles"));
  }
  return XlsbWorkbook(std::move(state));
}

const std::vector<std::string>& XlsbWorkbook::sheet_names() const { return state_->names; }

Result<XlsbSheetStream> XlsbWorkbook::open_sheet(std::string_view name) const {
  const SheetEntry* sheet = nullptr;
  for (const auto& entry : state_->sheets) {
    if (entry.name == name) {
      sheet = &entry;
      break;
    }
  }
  if (sheet == nullptr) return fail("No sheet named " + std::string(name));
  const Relationship* rel = nullptr;
  for (const auto& candidate : state_->workbook_relationships) {
    if (!sheet->relationship_id.empty() && candidate.id == sheet->relationship_id) {
      rel = &candidate;
      break;
    }
  }
  if (rel == nullptr) return fail("Sheet " + sheet->name + " has no part");
  if (!is_relationship_type(rel->type, "worksheet")) return fail("Sheet " + sheet->name + " is not a worksheet");
  GRIDPACK_ASSIGN_OR_RETURN(auto source, state_->archive->open_part(rel->target));
  return XlsbSheetStream::open(std::move(source), state_->data);
}

}  // namespace gridpack
