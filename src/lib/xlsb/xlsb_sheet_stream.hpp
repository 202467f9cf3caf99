// The cells of one worksheet of a binary workbook, streamed in stored order.
//
// Opening reads the worksheet part up to the start of its sheet data, taking
// the declared extent on the way; the part is then read record by record
// through a small refilled buffer, so a sheet of any size streams in bounded
// memory. Blank cells are not delivered; a formula whose result is an error
// is delivered as the error, as an error cell is. A record that is cut
// short, runs past the part or holds an unknown error code is an error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "core/sheet_extent.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/measure_extent.hpp"
#include "workbook/workbook_package.hpp"
#include "workbook/workbook_tables.hpp"
#include "xlsb/record_reader.hpp"

namespace gridpack::xlsb {

class XlsbSheetStream {
 public:
  // Starts streaming a worksheet part, named `part_name` in errors. Fails
  // when the part is not a worksheet or ends before its sheet-data record.
  // A sheet without a dimension record, or with one that cannot be read
  // (cut short, or ending before it starts), is measured from its cells.
  // REQUIRES: `tables` outlives the stream.
  static Result<XlsbSheetStream> open(std::unique_ptr<ByteSource> part, const WorkbookTables& tables,
                                      std::string part_name = "the worksheet");

  // The same over a workbook's worksheet part, which is read once.
  static Result<XlsbSheetStream> open(const WorksheetPart& part, const WorkbookTables& tables);

  XlsbSheetStream(XlsbSheetStream&&) noexcept = default;
  XlsbSheetStream& operator=(XlsbSheetStream&&) noexcept = default;

  // The extent declared by the sheet's dimension record, unchanged. For a
  // sheet without one that can be read, the extent of its cells, measured
  // at the first call as measured_extent() measures it. Fails when that
  // reading fails.
  Result<SheetExtent> extent() {
    return extent_.get([this] { return measured_extent(); });
  }

  // Whether the sheet declares a dimension that can be read (else extent()
  // measures it).
  bool declares_dimension() const { return extent_.declared(); }

  // The extent over every cell the sheet delivers, whatever it declares,
  // measured by a reading of the part of its own, one cell at a time (all
  // zeros for a sheet without cells). Fails when that reading fails, or for
  // a stream opened over bytes rather than a workbook's part.
  Result<SheetExtent> measured_extent() const;

  // Fills `cell` with the next cell and returns true, or returns false at
  // the end of the sheet data (and from then on). `cell.value.text` keeps
  // its capacity between calls; a shared-text value stays valid while the
  // workbook lives. After an error, every later call fails too.
  Result<bool> next(StreamedCell& cell);

  // Where the stream stands, for the context of an error of next(): the
  // part's name, the row of the last row header and the cell whose record
  // failed, when there are.
  std::string position() const;

  // How far reading has come through the part's compressed bytes.
  PartProgress part_progress() const { return reader_.source().part_progress(); }

 private:
  XlsbSheetStream(RecordReader reader, const WorkbookTables& tables, std::string part_name)
      : reader_(std::move(reader)), tables_(&tables), part_name_(std::move(part_name)) {}

  Result<bool> next_cell(StreamedCell& cell);
  // Fills `cell` from a cell record's payload.
  Status read_cell(std::uint32_t type, std::span<const std::uint8_t> payload, StreamedCell& cell);

  RecordReader reader_;
  const WorkbookTables* tables_;
  std::optional<WorksheetPart> part_;  // The part read, when opened over one.
  ReportedExtent extent_;
  std::uint32_t row_ = 0;  // From the last row header.
  // Column of the last cell record of the row; a short record's column is
  // one past it (0 for a short record that opens a row).
  std::uint32_t last_col_ = UINT32_MAX;
  bool finished_ = false;
  bool failed_ = false;  // The part can no longer be read in step.
  std::string part_name_;
  bool row_seen_ = false;                  // A row header has been read.
  std::optional<std::uint32_t> failed_col_;  // The column of the cell record that failed.
};

}  // namespace gridpack::xlsb
