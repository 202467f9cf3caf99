/*
 * Opens a workbook container from a path or from memory and gathers what the sheet streams need
 * from it. Both ways of opening end in load(), which follows the package relationships to the
 * workbook part and that part's relationships to the sheets, shared strings and styles, leaving
 * the contents of those parts to the format's readers. The first failure ends the walk, so a
 * caller gets a complete package or an error. find_worksheet() later works on the sheet list and
 * archive stored by then.
 */
#include "workbook/workbook_package.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "package/open_document.hpp"
#include "package/relationships.hpp"
#include "workbook/reader_errors.hpp"

namespace gridpack {
namespace {

// The first relationship of type `kind` that leads to a part of the package.
const Relationship* find_internal(const std::vector<Relationship>& rels, std::string_view kind) {
  // Relationships are tried in stored order, so of several with the same kind the first internal
  // one wins. External ones are passed over because their target is no part of this package.
  for (const Relationship& rel : rels) {
    if (!rel.external && is_relationship_type(rel.type, kind)) return &rel;
  }
  return nullptr;
}

// The part, type and kind of the internal relationship with id `id`, when
// there is one.
void resolve_sheet(SheetEntry& sheet, const std::vector<Relationship>& rels) {
  // Returning early, or finding no match below, leaves the entry's part empty, which
  // find_worksheet() reports as a sheet without a part.
  if (sheet.relationship_id.empty()) return;
  for (const Relationship& rel : rels) {
    if (!rel.external && rel.id == sheet.relationship_id) {
      sheet.part = rel.target;
      sheet.relationship_type = rel.type;
      sheet.kind = sheet_kind_of_relationship(rel.type);
      return;
    }
  }
}

// Whether `name` ends in `suffix`, ASCII letters compared in either case.
bool ends_with_ascii_ci(std::string_view name, std::string_view suffix) {
  // An empty suffix matches nothing, so a format that gives no other_workbook_suffix does not get
  // the rename error. With ".bin", the name "xl/workbook.BIN" is cut to its last four characters,
  // ".BIN", and matches.
  if (suffix.empty() || name.size() < suffix.size()) return false;
  name.remove_prefix(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (to_lower_ascii(name[i]) != to_lower_ascii(suffix[i])) return false;
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<WorkbookPackage>> WorkbookPackage::open(const std::string& path,
                                                               const PartReaders& readers) {
  const std::string context = fmt::format("cannot open '{}'", to_display_text(path));
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<InputFile> file, with_context(InputFile::open(path), context));
  std::unique_ptr<WorkbookPackage> package(new WorkbookPackage());
  package->file_ = std::move(file);
  // Bound before the call because the call moves `package` away. The reference stays good, as the
  // input belongs to the heap object, which does not move with its pointer.
  const PositionedInput& input = *package->file_;
  return with_context(load(std::move(package), input, readers), context);
}

Result<std::unique_ptr<WorkbookPackage>> WorkbookPackage::open_memory(std::string_view bytes,
                                                                      const PartReaders& readers) {
  std::unique_ptr<WorkbookPackage> package(new WorkbookPackage());
  package->memory_input_.emplace(bytes);
  const PositionedInput& input = *package->memory_input_;
  return load(std::move(package), input, readers);
}

Result<std::unique_ptr<WorkbookPackage>> WorkbookPackage::load(std::unique_ptr<WorkbookPackage> package,
                                                               const PositionedInput& input,
                                                               const PartReaders& readers) {
  GRIDPACK_ASSIGN_OR_RETURN(ZipArchive archive, ZipArchive::open(input));
  // The archive goes to its final place in the package before it is used, since each WorksheetPart
  // handed out later keeps a pointer to it.
  const ZipArchive& zip = package->archive_.emplace(std::move(archive));

  // The package relationships are the only way to the workbook part. An
  // OpenDocument spreadsheet has none: say what the file is instead.
  if (zip.find(relationships_part_name("")) == nullptr) {
    if (const std::optional<OpenDocumentKind> kind = open_document_kind(zip)) {
      return open_document_package(kind->spreadsheet, kind->media_type);
    }
  }
  GRIDPACK_ASSIGN_OR_RETURN(const std::vector<Relationship> package_rels, read_relationships(zip, ""));
  const Relationship* document = find_internal(package_rels, "officeDocument");
  if (document == nullptr) return no_office_document();
  const std::string& workbook_name = document->target;
  // Checked before the workbook part is read, so a file with the wrong extension gets this advice
  // and not an error about a damaged part.
  if (ends_with_ascii_ci(workbook_name, readers.other_workbook_suffix)) {
    return fail(fmt::format("the file holds an .{0} workbook (its workbook part is {1}), not an .{2} one: "
                            "rename it to end in .{0}",
                            readers.other_extension, workbook_name, readers.extension));
  }

  GRIDPACK_ASSIGN_OR_RETURN(WorkbookPart workbook,
                            with_context(readers.workbook(zip, workbook_name), damaged_part(workbook_name)));
  GRIDPACK_ASSIGN_OR_RETURN(const std::vector<Relationship> workbook_rels,
                            read_relationships(zip, workbook_name));
  package->tables_.date1904 = workbook.date1904;
  package->sheets_ = std::move(workbook.sheets);
  // Names are copied in the same pass that resolves the sheets, which keeps sheet_names_ parallel
  // to sheets_. A sheet that does not resolve is still listed.
  for (SheetEntry& sheet : package->sheets_) {
    resolve_sheet(sheet, workbook_rels);
    package->sheet_names_.push_back(sheet.name);
  }

  // A workbook without shared strings or styles has none; one that
  // declares them must have them readable.
  if (const Relationship* strings = find_internal(workbook_rels, "sharedStrings")) {
    GRIDPACK_ASSIGN_OR_RETURN(
        package->tables_.strings,
        with_context(readers.shared_strings(zip, strings->target), damaged_part(strings->target)));
  }
  if (const Relationship* styles = find_internal(workbook_rels, "styles")) {
    GRIDPACK_ASSIGN_OR_RETURN(
        package->tables_.formats,
        with_context(readers.cell_formats(zip, styles->target), damaged_part(styles->target)));
  }
  return package;
}

Result<WorksheetPart> WorkbookPackage::find_worksheet(std::string_view name) const {
  // The first sheet with the name decides: if it cannot be opened, a later one with the same name
  // is not tried.
  for (const SheetEntry& sheet : sheets_) {
    if (sheet.name != name) continue;
    // Must come before the type test: a sheet that was never resolved has an empty relationship
    // type and would be reported there as no worksheet.
    if (sheet.part.empty()) return sheet_without_part(name);
    if (sheet.kind == SheetKind::chart_sheet) return sheet_is_chart_sheet(name);
    // The kind alone is not enough, because sheet_kind_of_relationship() also gives worksheet for
    // types it does not know. Dialog and macro sheets are turned away here too.
    if (!is_relationship_type(sheet.relationship_type, "worksheet")) return sheet_is_not_worksheet(name);
    return WorksheetPart(*archive_, sheet.part);
  }
  return no_sheet_named(name, sheet_names_);
}

}  // namespace gridpack
