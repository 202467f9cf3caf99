// The .xlsx workbook reader: opens an Office Open XML workbook, lists its
// sheets and streams one worksheet's cells in stored order.
//
// Opening reads the package relationships, the workbook part (sheet list and
// date system), the shared strings and the cell styles, so damage to any of
// them fails there. A sheet stream reads its part through the XML tokenizer
// up to the sheet data, taking the declared dimension on the way, and then
// yields every c element of the sheet data as one cell, holding only the
// current cell. A sheet that declares no dimension is measured from its
// cells, by one more reading of its part, when its extent is first asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/sheet_extent.hpp"
#include "workbook/cell_value.hpp"
#include "xlsx/cell_reference.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack {

class SharedStrings;
class CellStyles;
class ZipArchive;
struct ScannedCell;
class XlsxSheetStream;

class XlsxWorkbook {
 public:
  // Maps the file at `path` and reads the workbook's structure.
  static Result<XlsxWorkbook> open(const std::string& path);

  // Reads the workbook held in `bytes`, which must outlive the workbook.
  static Result<XlsxWorkbook> open_memory(std::string_view bytes);

  XlsxWorkbook(XlsxWorkbook&&) noexcept;
  XlsxWorkbook& operator=(XlsxWorkbook&&) noexcept;
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;
  ~XlsxWorkbook();

  // Every declared sheet's name, in declaration order, whatever its kind.
  const std::vector<std::string>& sheet_names() const;

  // Whether the workbook counts dates from 1904.
  bool date1904() const;

  // The cell stream of the sheet named exactly `name`. Fails when no sheet
  // has that name, when it is not a worksheet (a chart sheet, for one), when
  // its part is missing or has no sheet data, or when its dimension is
  // malformed. The stream must not outlive this workbook (moving the
  // workbook is fine).
  Result<XlsxSheetStream> open_sheet(std::string_view name) const;

 private:
  struct State;
  explicit XlsxWorkbook(std::unique_ptr<State> state);
  static Result<XlsxWorkbook> load(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;  // On the heap so that streams survive moves.
};

class XlsxSheetStream {
 public:
  XlsxSheetStream(XlsxSheetStream&&) noexcept;
  XlsxSheetStream& operator=(XlsxSheetStream&&) noexcept;
  XlsxSheetStream(const XlsxSheetStream&) = delete;
  XlsxSheetStream& operator=(const XlsxSheetStream&) = delete;
  ~XlsxSheetStream();

  // The sheet's declared dimension. For a sheet that declares none, the
  // first and last row and column over all its cells, measured at the first
  // call by a reading of the part of its own, with the position rules of
  // next() and one cell held at a time (next() is not disturbed); all zeros
  // for a sheet without cells. Fails when that reading fails.
  Result<SheetExtent> extent();

  // Whether the sheet declares its dimension (else extent() measures it).
  bool declares_dimension() const { return has_dimension_; }

  // Fills `cell` with the next cell and returns true, or returns false at the
  // end of the sheet data. `cell.value.text` keeps its capacity from call to
  // call; a shared_text value views the workbook's table. After an error the
  // stream is finished.
  Result<bool> next(StreamedCell& cell);

 private:
  friend class XlsxWorkbook;
  XlsxSheetStream(XmlTokenizer tokenizer, const SharedStrings& strings, const CellStyles& styles,
                  bool date1904);
  Status read_to_sheet_data();
  // The extent over every cell of the part `part_name_` names, read afresh.
  Result<SheetExtent> measure_extent() const;
  Status read_cell(StreamedCell& cell);
  Status read_rich_text(std::string& out);
  Status read_value_text(std::string& out);
  Status skip_element();
  Status read_to_end();
  enum class CellType : std::uint8_t { absent, n, s, str, b, e, d, other };
  // Sets the value from the text of the cell's v child (which may be a
  // view of value.text).
  Status set_value(CellValue& value, CellType type, std::uint64_t style, std::string_view text);
  static CellType cell_type(std::string_view t);
  // The s attribute's cell format index; UINT64_MAX when it is not one.
  static std::uint64_t style_index(std::string_view s);
  // Where a cell without r lies: after the previous cell of its row (at
  // its start for the first). nullopt past the 32-bit column range.
  std::optional<CellPosition> position_after_previous() const;
  // Takes a cell matched on the raw window; false leaves it, and the
  // stream's state, to the general path.
  bool take_scanned_cell(const ScannedCell& scanned, StreamedCell& cell);

  XmlTokenizer tokenizer_;
  const SharedStrings* strings_;
  const CellStyles* styles_;
  bool date1904_;
  SheetExtent extent_;
  bool has_dimension_ = false;
  bool positions_only_ = false;    // A measuring pass: values are not read, only places.
  const ZipArchive* archive_ = nullptr;  // Where the part can be opened again.
  std::string part_name_;                // The part, while the extent is still to be measured.
  bool finished_ = false;
  std::uint64_t current_row_ = 0;  // 0-based row of the open row element.
  std::int64_t previous_row_ = -1;
  std::uint64_t next_col_ = 0;     // Column of a following cell without r.
  std::string type_;               // The open cell's t attribute, when not a known type.
  std::string inline_text_;        // The open cell's is text.
};

}  // namespace gridpack
