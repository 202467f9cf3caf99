// The cells of one worksheet of an .xlsx workbook, streamed in stored order.
//
// A sheet stream reads its part through the XML tokenizer up to the sheet
// data, taking the declared dimension on the way, and then yields every c
// element of the sheet data as one cell, holding only the current cell. A
// sheet that declares no dimension, or one that cannot be read, is measured
// from its cells, by one more reading of its part, when its extent is first
// asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "core/sheet_extent.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/measure_extent.hpp"
#include "workbook/workbook_package.hpp"
#include "workbook/workbook_tables.hpp"
#include "xlsx/cell_reference.hpp"
#include "xlsx/cell_tag.hpp"
#include "xlsx/sheet_cell_scanner.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack::xlsx {

class XlsxSheetStream {
 public:
  // Reads a worksheet part up to its sheet data, taking the declared
  // dimension on the way. Fails when the part is not a worksheet or has no
  // sheet data.
  // REQUIRES: `tables` and the package of `part` outlive the stream.
  static Result<XlsxSheetStream> open(const WorksheetPart& part, const WorkbookTables& tables);

  XlsxSheetStream(XlsxSheetStream&&) noexcept;
  XlsxSheetStream& operator=(XlsxSheetStream&&) noexcept;
  XlsxSheetStream(const XlsxSheetStream&) = delete;
  XlsxSheetStream& operator=(const XlsxSheetStream&) = delete;
  ~XlsxSheetStream();

  // The sheet's declared dimension. For a sheet that declares none, or one
  // that cannot be read (a ref that is not one or two cell references, such
  // as the rows-only "1:4", or that ends before it starts), the first and
  // last row and column over all its cells, measured at the first call by a
  // reading of the part of its own, with the position rules of next() and
  // one cell held at a time (next() is not disturbed); all zeros for a
  // sheet without cells. Fails when that reading fails.
  Result<SheetExtent> extent() {
    return extent_.get([this] { return measure_extent(part_); });
  }

  // The extent over every cell of the sheet, whatever it declares, measured
  // by a reading of the part of its own, as extent() measures a sheet
  // without a dimension (next() is not disturbed). Fails when that reading
  // fails.
  Result<SheetExtent> measured_extent() const { return measure_extent(part_); }

  // Whether the sheet declares a dimension that can be read (else extent()
  // measures it).
  bool declares_dimension() const { return extent_.declared(); }

  // Fills `cell` with the next cell and returns true, or returns false at the
  // end of the sheet data. `cell.value.text` keeps its capacity from call to
  // call; a shared_text value views the workbook's table. After an error the
  // stream is finished.
  Result<bool> next(StreamedCell& cell) {
    // Inside a row, a cell in its usual form is taken without events.
    if (tokenizer_.depth() == kScannedDepth && !finished_) [[likely]] {
      const std::size_t length = scan_simple_cell(tokenizer_.raw_window(), scanned_);
      if (length != 0 && take_scanned_cell(scanned_, cell)) [[likely]] {
        tokenizer_.consume_raw(length);
        return true;
      }
      return next_by_events(cell, /*scanned=*/true);
    }
    return next_by_events(cell, /*scanned=*/false);
  }

  // Where the stream stands, for the context of an error of next(): the
  // part's name, the row being read and the cell being read, when there
  // are.
  std::string position() const;

  // How far reading has come through the part's compressed bytes.
  PartProgress part_progress() const { return tokenizer_.source().part_progress(); }

 private:
  XlsxSheetStream(XmlTokenizer tokenizer, const WorksheetPart& part, const WorkbookTables& tables);
  Status read_to_sheet_data();
  // The extent over every cell of `part`, read afresh.
  Result<SheetExtent> measure_extent(const WorksheetPart& part) const;
  // The tokenizer's next event; a failure is the worksheet's damage.
  Result<XmlEvent> next_event();
  Status read_cell(StreamedCell& cell);
  // inline_str is t="inlineStr": its text is in an is child, but some
  // writers (LibreOffice) store it in v, which then counts as text.
  enum class CellType : std::uint8_t { absent, n, s, str, inline_str, b, e, d, other };
  // Where a cell lies, its type and its cell format index (UINT64_MAX when
  // s is absent or not an index).
  struct CellHead {
    CellPosition position;
    CellType type = CellType::absent;
    std::uint64_t style = UINT64_MAX;
  };
  // Why a start tag gives a cell no place.
  enum class TagFault : std::uint8_t { none, malformed_reference, column_past_range };
  // Decides a cell's head from its start tag, however it was read: r when
  // present (else the place after the previous cell of the row), t and s.
  // Changes nothing in the stream.
  TagFault decide_cell_head(const CellTag& tag, CellHead& head) const;
  // read_cell from the cell's children on, once its place, type and style
  // are known.
  Status read_cell_content(StreamedCell& cell, CellType type, std::uint64_t style);
  Status read_rich_text(std::string& out);
  Status read_value_text(std::string& out);
  Status skip_element();
  Status read_to_end();
  // Sets the value from the text of the cell's v child (which may be a
  // view of value.text).
  Status set_value(CellValue& value, CellType type, std::uint64_t style, std::string_view text);
  static CellType cell_type(std::string_view t);
  // The s attribute's cell format index; UINT64_MAX when it is not one.
  static std::uint64_t style_index(std::string_view s);
  // Where a cell without r lies: after the previous cell of its row (at
  // its start for the first). nullopt past the 32-bit column range.
  std::optional<CellPosition> position_after_previous() const;
  // The depth of a row element: where the cells' start tags are scanned.
  static constexpr std::size_t kScannedDepth = 3;
  // next() by the tokenizer's events; `scanned` says the scanner has just
  // looked at the raw window and left it.
  Result<bool> next_by_events(StreamedCell& cell, bool scanned);
  // Takes a cell matched on the raw window; false leaves it, and the
  // stream's state, to the general path (which also reports its errors).
  bool take_scanned_cell(const ScannedCell& scanned, StreamedCell& cell) {
    // A shared string (t="s", its index read on the way) at its own place:
    // its style does not matter, and one past the table is the general
    // path's error to report.
    if (scanned.has_value_index && scanned.has_position && !positions_only_) [[likely]] {
      if (!tables_->try_set_shared_text(cell.value, scanned.value_index)) return false;
      place_cell(cell, scanned.position);
      return true;
    }
    return take_other_scanned_cell(scanned, cell);
  }
  bool take_other_scanned_cell(const ScannedCell& scanned, StreamedCell& cell);
  // Takes a row start tag of `length` bytes matched on the raw window, as
  // its event would be taken; false leaves it, and the stream's state, to
  // the general path: a row without r (numbered from the row before) or
  // with an r that is not a row number (the general path's error).
  bool take_scanned_row_start(const ScannedRowStart& row, std::size_t length);
  // Opens row `row` (0-based) for the cells that follow, by either path.
  void enter_row(std::uint64_t row);
  // Puts `cell` at `position`, by either path: a following cell without r
  // goes in the next column.
  void place_cell(StreamedCell& cell, CellPosition position) {
    cell.row = position.row;
    cell.col = position.col;
    next_col_ = std::uint64_t{position.col} + 1;
  }

  XmlTokenizer tokenizer_;
  const WorkbookTables* tables_;
  ReportedExtent extent_;
  bool positions_only_ = false;  // A measuring pass: values are not read, only places.
  WorksheetPart part_;             // The part the stream reads, for a measuring pass.
  bool finished_ = false;
  std::string part_name_;
  // Where reading stands, for position(): whether a row element has begun
  // (and whether its number was readable), and whether the general path is
  // inside a cell, at open_cell_. A cell the scanner takes is never left
  // half read, so it needs no mark.
  enum class Place : std::uint8_t { before_rows, in_row, after_unreadable_row };
  Place place_ = Place::before_rows;
  bool in_cell_ = false;
  CellPosition open_cell_;
  std::uint64_t current_row_ = 0;  // 0-based row of the open row element.
  std::int64_t previous_row_ = -1;
  std::uint64_t next_col_ = 0;     // Column of a following cell without r.
  std::string type_;               // The open cell's t attribute, when not a known type.
  std::string inline_text_;        // The open cell's is text.
  // The cell the scanner matched last; kept here so that no cell pays for
  // clearing a fresh one (the scanner sets what it matches).
  ScannedCell scanned_;
};

}  // namespace gridpack::xlsx
