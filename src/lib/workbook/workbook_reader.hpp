// A workbook reader for one format: the shared package walk, sheet list and
// tables (WorkbookPackage) with the format's own part readers and cell
// stream.
//
// A format supplies its PartReaders and a Stream, a CellStream with
//   static Result<Stream> open(const WorksheetPart& part,
//                              const WorkbookTables& tables);
// which reads the worksheet part up to its first cell and fails when the
// part is not a worksheet or lacks its sheet data. The stream may keep
// `part` to read it again.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "workbook/sheet_reader.hpp"
#include "workbook/workbook_package.hpp"

namespace gridpack {

template <CellStream SheetStream, const PartReaders& kPartReaders>
class WorkbookReader {
 public:
  using Stream = SheetStream;

  // Opens the file at `path` and reads the workbook's structure, so that
  // damage to the sheet list, shared strings or styles fails here.
  static Result<WorkbookReader> open(const std::string& path) {
    GRIDPACK_ASSIGN_OR_RETURN(auto package, WorkbookPackage::open(path, kPartReaders));
    return WorkbookReader(std::move(package));
  }

  // Reads the workbook held in `bytes`, which must outlive the workbook.
  static Result<WorkbookReader> open_memory(std::string_view bytes) {
    GRIDPACK_ASSIGN_OR_RETURN(auto package, WorkbookPackage::open_memory(bytes, kPartReaders));
    return WorkbookReader(std::move(package));
  }

  // Every declared sheet's name, in declaration order, whatever its kind.
  const std::vector<std::string>& sheet_names() const { return package_->sheet_names(); }

  // Every declared sheet, in declaration order: its name, its kind (from
  // the relationship type of its part) and its state (visible, hidden or
  // very hidden). open_sheet() opens only worksheets.
  const std::vector<SheetEntry>& sheets() const { return package_->sheets(); }

  // The table that the shared_text cells of every sheet name by index. It
  // lives on the heap with the package, so it stays where it is when the
  // workbook is moved, until the workbook is gone.
  const SharedStringTable& shared_strings() const { return package_->tables().strings; }

  // Whether the workbook counts dates from 1904.
  bool date1904() const { return package_->tables().date1904; }

  // The cell stream of the sheet named exactly `name`. Fails when no sheet
  // has that name, when it is not a worksheet (a chart sheet, for one),
  // or when its part is missing or has no sheet data. The stream must not
  // outlive this workbook (moving the workbook is fine).
  Result<Stream> open_sheet(std::string_view name) const {
    GRIDPACK_ASSIGN_OR_RETURN(const WorksheetPart part, package_->find_worksheet(name));
    return Stream::open(part, package_->tables());
  }

 private:
  explicit WorkbookReader(std::unique_ptr<WorkbookPackage> package) : package_(std::move(package)) {}

  std::unique_ptr<WorkbookPackage> package_;  // On the heap so that streams survive moves.
};

}  // namespace gridpack
