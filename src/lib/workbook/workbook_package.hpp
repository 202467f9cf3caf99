// The part of reading a workbook that does not depend on its format: the
// package walk, the sheet list and the choice of a sheet by name.
//
// Both .xlsx and .xlsb workbooks are Open Packaging containers laid out
// alike: the package relationships lead to the workbook part, whose
// relationships lead to the sheets, the shared strings and the styles.
// Only the contents of those parts differ, so a format supplies readers for
// them (PartReaders) and this walk does the rest, once for both formats.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "platform/input_file.hpp"
#include "workbook/sheet_entry.hpp"
#include "workbook/workbook_tables.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {

// What a format's workbook part declares.
struct WorkbookPart {
  std::vector<SheetEntry> sheets;  // In declaration order.
  bool date1904 = false;
};

// How a format reads its own parts. Each is given the archive and the
// part's name and fails when the part is missing or damaged.
struct PartReaders {
  Result<WorkbookPart> (*workbook)(const ZipArchive& archive, std::string_view part_name);
  Result<SharedStringTable> (*shared_strings)(const ZipArchive& archive, std::string_view part_name);
  Result<CellFormats> (*cell_formats)(const ZipArchive& archive, std::string_view part_name);
  // The format's file name extension ("xlsx"), and the one of the other
  // format whose workbook part ends in `other_workbook_suffix` (".bin"): a
  // workbook part named so means the file holds the other format, named
  // with the wrong extension.
  std::string_view extension;
  std::string_view other_extension;
  std::string_view other_workbook_suffix;
};

// A worksheet's part in the package, which a sheet stream can open for
// reading as often as it needs (to measure a sheet that declares no extent,
// for one). It refers into the package and must not outlive it.
class WorksheetPart {
 public:
  WorksheetPart(const ZipArchive& archive, std::string name) : archive_(&archive), name_(std::move(name)) {}

  // The part from its first byte, a large one inflated ahead of the reader
  // on a helper thread. Fails when it cannot be read.
  Result<std::unique_ptr<ByteSource>> open() const { return archive_->open_part_read_ahead(name_); }

  const std::string& name() const { return name_; }

 private:
  const ZipArchive* archive_;
  std::string name_;
};

class WorkbookPackage {
 public:
  // Opens the file at `path` and reads the workbook's structure: the package
  // and workbook relationships, the workbook part, and the shared strings
  // and styles when the workbook has them. Damage to any of them fails,
  // with "cannot open '{path}'" around the reason (out of memory aside).
  static Result<std::unique_ptr<WorkbookPackage>> open(const std::string& path, const PartReaders& readers);

  // The same over `bytes`, which must outlive the package.
  static Result<std::unique_ptr<WorkbookPackage>> open_memory(std::string_view bytes,
                                                              const PartReaders& readers);

  WorkbookPackage(const WorkbookPackage&) = delete;
  WorkbookPackage& operator=(const WorkbookPackage&) = delete;

  // Every declared sheet's name, in declaration order, whatever its kind.
  const std::vector<std::string>& sheet_names() const { return sheet_names_; }

  // Every declared sheet, in declaration order: its name, kind and state.
  const std::vector<SheetEntry>& sheets() const { return sheets_; }

  const WorkbookTables& tables() const { return tables_; }

  // The part of the first sheet named exactly `name` (byte for byte). Fails
  // when no sheet has that name, when it has no part, or when it is a chart
  // sheet or any other kind than a worksheet.
  Result<WorksheetPart> find_worksheet(std::string_view name) const;

 private:
  WorkbookPackage() = default;
  static Result<std::unique_ptr<WorkbookPackage>> load(std::unique_ptr<WorkbookPackage> package,
                                                       const PositionedInput& input,
                                                       const PartReaders& readers);

  std::unique_ptr<InputFile> file_;          // The input, when opened from a path,
  std::optional<MemoryInput> memory_input_;  // or from bytes in memory.
  std::optional<ZipArchive> archive_;
  std::vector<SheetEntry> sheets_;
  std::vector<std::string> sheet_names_;  // Parallel to sheets_.
  WorkbookTables tables_;
};

}  // namespace gridpack
