#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/compiler.hpp"
#include "workbook/measure_extent.hpp"
#include "workbook/reader_errors.hpp"
#include "xlsx/cell_reference.hpp"
#include "workbook/number_text.hpp"
#include "xlsx/ooxml_escape.hpp"
#include "xlsx/sheet_cell_scanner.hpp"
#include "xlsx/xlsx_sheet_stream.hpp"

namespace gridpack::xlsx {
namespace {

// Depths of the sheet's elements: worksheet, sheetData, row, c, c's children.
constexpr std::size_t kSheetDataDepth = 2;
constexpr std::size_t kRowDepth = 3;
constexpr std::size_t kCellDepth = 4;

constexpr std::uint64_t kMaxIndex = 0xFFFFFFFEu;  // Largest 0-based row or column.

GRIDPACK_NOINLINE GRIDPACK_COLD gridpack::unexpected<Error> xml_failure(const Error& cause) {
  return damaged_worksheet(cause);
}

// A cell's inline string, `text` as the part holds it: escapes decoded,
// and empty text no value.
void set_inline_text(CellValue& value, std::string_view text) {
  value.text.assign(text);
  decode_ooxml_escapes(value.text);
  value.kind = value.text.empty() ? CellKind::empty : CellKind::text;
}

bool error_kind(std::string_view text, CellErrorKind& kind) {
  static constexpr std::pair<std::string_view, CellErrorKind> kErrors[] = {
      {"#DIV/0!", CellErrorKind::div0}, {"#N/A", CellErrorKind::na},     {"#NAME?", CellErrorKind::name},
      {"#NULL!", CellErrorKind::null},  {"#NUM!", CellErrorKind::num},   {"#REF!", CellErrorKind::ref},
      {"#VALUE!", CellErrorKind::value},
  };
  for (const auto& [name, value] : kErrors) {
    if (text == name) {
      kind = value;
      return true;
    }
  }
  return false;
}

}  // namespace

Result<XmlEvent> XlsxSheetStream::next_event() {
  Result<XmlEvent> event = tokenizer_.next();
  if (!event) [[unlikely]] return xml_failure(event.error());
  return event;
}

Result<XlsxSheetStream> XlsxSheetStream::open(const WorksheetPart& part, const WorkbookTables& tables) {
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> source, part.open());
  XlsxSheetStream stream(XmlTokenizer(std::move(source)), part, tables);
  GRIDPACK_TRY(stream.read_to_sheet_data());
  return stream;
}

XlsxSheetStream::XlsxSheetStream(XmlTokenizer tokenizer, const WorksheetPart& part,
                                 const WorkbookTables& tables)
    : tokenizer_(std::move(tokenizer)), tables_(&tables), part_(part), part_name_(part.name()) {
  // Only the text of values and inline strings is kept; white space and any
  // other character data of the part stream past, whatever their length.
  tokenizer_.report_text(false);
}
XlsxSheetStream::XlsxSheetStream(XlsxSheetStream&&) noexcept = default;
XlsxSheetStream& XlsxSheetStream::operator=(XlsxSheetStream&&) noexcept = default;
XlsxSheetStream::~XlsxSheetStream() = default;

Status XlsxSheetStream::read_to_sheet_data() {
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, next_event());
    if (event == XmlEvent::end_document) return worksheet_without_sheet_data();
    if (event != XmlEvent::start_element) continue;
    const std::size_t depth = tokenizer_.depth();
    const std::string_view local = tokenizer_.local_name();
    if (depth == 1) {
      if (local != "worksheet") return part_is_not_worksheet(fmt::format("its root element is {}", local));
    } else if (depth == 2 && local == "dimension") {
      // A dimension without a readable ref (LibreOffice writes rows alone,
      // "1:4") says nothing of the columns: the sheet is measured, as one
      // that declares none.
      const std::string_view* ref = tokenizer_.attribute("ref");
      extent_.declare(ref != nullptr ? parse_dimension(*ref) : std::nullopt);
    } else if (depth == kSheetDataDepth && local == "sheetData") {
      return {};
    }
  }
}

Result<SheetExtent> XlsxSheetStream::measure_extent(const WorksheetPart& part) const {
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> source, part.open());
  XlsxSheetStream pass(XmlTokenizer(std::move(source)), part, *tables_);
  pass.positions_only_ = true;
  GRIDPACK_TRY(pass.read_to_sheet_data());
  return measure_cells(pass);
}

Status XlsxSheetStream::skip_element() {
  const std::size_t depth = tokenizer_.depth();
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, next_event());
    if (event == XmlEvent::end_element && tokenizer_.depth() < depth) return {};
  }
}

// Reads the part past the sheet data to its end: only there does the
// container check the part's size and CRC, so stopping at </sheetData>
// would accept a damaged part.
Status XlsxSheetStream::read_to_end() {
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, next_event());
    if (event == XmlEvent::end_document) return {};
  }
}

XlsxSheetStream::CellType XlsxSheetStream::cell_type(std::string_view t) {
  if (t.size() == 1) {
    switch (t[0]) {
      case 'n': return CellType::n;
      case 's': return CellType::s;
      case 'b': return CellType::b;
      case 'e': return CellType::e;
      case 'd': return CellType::d;
      default: return CellType::other;
    }
  }
  if (t == "str") return CellType::str;
  return t == "inlineStr" ? CellType::inline_str : CellType::other;
}

std::string XlsxSheetStream::position() const {
  switch (place_) {
    case Place::before_rows:
      return stream_position(part_name_, std::nullopt, std::nullopt);
    case Place::after_unreadable_row:
      if (previous_row_ < 0) {
        return stream_position(part_name_, std::nullopt, std::nullopt) + ", its first row";
      }
      return stream_position(part_name_, std::nullopt, std::nullopt) +
             fmt::format(", the row after row {}", previous_row_ + 1);
    case Place::in_row:
      break;
  }
  if (in_cell_) return stream_position(part_name_, open_cell_.row, open_cell_.col);
  return stream_position(part_name_, static_cast<std::uint32_t>(current_row_), std::nullopt);
}

std::optional<CellPosition> XlsxSheetStream::position_after_previous() const {
  if (next_col_ > kMaxIndex) return std::nullopt;
  return CellPosition{static_cast<std::uint32_t>(current_row_), static_cast<std::uint32_t>(next_col_)};
}

std::uint64_t XlsxSheetStream::style_index(std::string_view s) {
  // A style that is not an index never marks a date.
  return parse_unsigned_index(s).value_or(UINT64_MAX);
}

XlsxSheetStream::TagFault XlsxSheetStream::decide_cell_head(const CellTag& tag, CellHead& head) const {
  if (tag.has_position) {
    head.position = tag.position;
  } else if (tag.has_reference) {
    const std::optional<CellPosition> position = parse_cell_reference(tag.reference);
    if (!position) return TagFault::malformed_reference;
    head.position = *position;
  } else {
    const std::optional<CellPosition> next = position_after_previous();
    if (!next) return TagFault::column_past_range;
    head.position = *next;
  }
  head.type = tag.has_type ? cell_type(tag.type) : CellType::absent;
  if (tag.has_style_index) head.style = tag.style_index;
  else head.style = tag.has_style ? style_index(tag.style) : UINT64_MAX;
  return TagFault::none;
}

bool XlsxSheetStream::take_other_scanned_cell(const ScannedCell& scanned, StreamedCell& cell) {
  CellHead head;
  // A cell without a place, or of a type the general path must name in its
  // error, is left to that path. An inline string is text whatever the type.
  if (decide_cell_head(scanned, head) != TagFault::none) return false;
  if (head.type == CellType::other && !scanned.has_inline) return false;
  if (positions_only_ || (!scanned.has_value && !scanned.has_inline)) {
    cell.value.kind = CellKind::empty;
  } else if (scanned.has_inline) {
    set_inline_text(cell.value, scanned.inline_text);
  } else if (scanned.has_value_index) {
    if (!tables_->try_set_shared_text(cell.value, scanned.value_index)) return false;
  } else {
    // A value the general path refuses is left to it for the error.
    if (!set_value(cell.value, head.type, head.style, scanned.value)) return false;
  }
  place_cell(cell, head.position);
  return true;
}

bool XlsxSheetStream::take_scanned_row_start(const ScannedRowStart& row, std::size_t length) {
  if (!row.has_reference) return false;
  const std::optional<std::uint32_t> number = parse_row_number(row.reference);
  if (!number) return false;
  if (row.self_closing) {
    tokenizer_.consume_raw(length);
  } else if (!tokenizer_.consume_raw_start_tag(length, "row")) {
    return false;
  }
  enter_row(*number);
  return true;
}

void XlsxSheetStream::enter_row(std::uint64_t row) {
  place_ = Place::in_row;
  current_row_ = row;
  previous_row_ = static_cast<std::int64_t>(row);
  next_col_ = 0;
}

Result<bool> XlsxSheetStream::next_by_events(StreamedCell& cell, bool scanned) {
  static_assert(kScannedDepth == kRowDepth);
  if (finished_) return false;
  for (;;) {
    // Inside a row, a cell in its usual form is taken without events (unless
    // next() has just seen the scanner leave it).
    if (tokenizer_.depth() == kRowDepth && !std::exchange(scanned, false)) {
      const std::size_t length = scan_simple_cell(tokenizer_.raw_window(), scanned_);
      if (length != 0 && take_scanned_cell(scanned_, cell)) {
        tokenizer_.consume_raw(length);
        return true;
      }
    }
    // Row tags in their usual form are taken without events too: the end
    // of the open row, and the start of the next.
    if (tokenizer_.depth() == kRowDepth) {
      const std::size_t length = scan_row_end(tokenizer_.raw_window());
      if (length != 0 && tokenizer_.open_element_name() == "row") {
        tokenizer_.consume_raw_end_tag(length);
        continue;
      }
    } else if (tokenizer_.depth() == kSheetDataDepth) {
      ScannedRowStart row;
      const std::size_t length = scan_row_start(tokenizer_.raw_window(), row);
      if (length != 0 && take_scanned_row_start(row, length)) continue;
    }
    Result<XmlEvent> event = next_event();
    if (!event) [[unlikely]] {
      finished_ = true;
      return gridpack::unexpected(std::move(event).error());
    }
    if (*event == XmlEvent::start_element) {
      const std::size_t depth = tokenizer_.depth();
      const std::string_view local = tokenizer_.local_name();
      Status status;
      if (depth == kRowDepth && local == "row") {
        if (const std::string_view* r = tokenizer_.attribute("r")) {
          const std::optional<std::uint32_t> row = parse_row_number(*r);
          if (!row) {
            status = fail(fmt::format("malformed row number '{}'", *r));
            place_ = Place::after_unreadable_row;
          } else {
            enter_row(*row);
          }
        } else if (previous_row_ >= static_cast<std::int64_t>(kMaxIndex)) {
          status = fail("row number past the 32-bit range");
          place_ = Place::after_unreadable_row;
        } else {
          enter_row(static_cast<std::uint64_t>(previous_row_ + 1));
        }
        next_col_ = 0;
      } else if (depth == kCellDepth && local == "c") {
        status = read_cell(cell);
        if (status) return true;
      } else {
        // Anything else in the sheet data (row extensions and the like)
        // carries no cells.
        status = skip_element();
      }
      if (!status) {
        finished_ = true;
        return gridpack::unexpected(std::move(status).error());
      }
    } else if (*event == XmlEvent::end_element && tokenizer_.depth() < kSheetDataDepth) {
      finished_ = true;
      GRIDPACK_TRY(read_to_end());
      return false;
    } else if (*event == XmlEvent::end_document) {
      finished_ = true;
      return worksheet_ends_inside_sheet_data();
    }
  }
}

Status XlsxSheetStream::read_cell(StreamedCell& cell) {
  CellTag tag;
  for (const XmlAttribute& attribute : tokenizer_.attributes()) {
    const std::string_view name = attribute.name;
    if (name.size() != 1) continue;
    switch (name[0]) {
      case 'r':
        tag.reference = attribute.value;
        tag.has_reference = true;
        break;
      case 's':
        tag.style = attribute.value;
        tag.has_style = true;
        break;
      case 't':
        tag.type = attribute.value;
        tag.has_type = true;
        break;
      default: break;
    }
  }
  CellHead head;
  switch (decide_cell_head(tag, head)) {
    case TagFault::none: break;
    case TagFault::malformed_reference:
      return fail(fmt::format("malformed cell reference '{}'", tag.reference));
    case TagFault::column_past_range: return fail("column number past the 32-bit range");
  }
  if (head.type == CellType::other) type_.assign(tag.type);  // Kept for the error message.
  place_cell(cell, head.position);
  Status read = read_cell_content(cell, head.type, head.style);
  in_cell_ = !read;  // A cell that failed is where the stream stands.
  open_cell_ = head.position;
  return read;
}

Status XlsxSheetStream::read_cell_content(StreamedCell& cell, CellType type, std::uint64_t style) {
  std::string& value_text = cell.value.text;
  value_text.clear();
  bool has_value = false;
  bool has_inline = false;
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, next_event());
    if (event == XmlEvent::end_element) break;  // Children are consumed whole, so this is the c's end.
    if (event != XmlEvent::start_element) continue;
    const std::string_view local = tokenizer_.local_name();
    if (local == "v") {
      value_text.clear();
      GRIDPACK_TRY(read_value_text(value_text));
      has_value = true;
    } else if (local == "f") {
      GRIDPACK_TRY(skip_element());
    } else if (local == "is") {
      inline_text_.clear();
      GRIDPACK_TRY(read_rich_text(inline_text_));
      has_inline = true;
    } else {
      return fail(fmt::format("unexpected element {} in a cell", tokenizer_.name()));
    }
  }

  CellValue& value = cell.value;
  if (positions_only_) {
    value.kind = CellKind::empty;
    return {};
  }
  if (has_inline) {
    set_inline_text(value, inline_text_);
    return {};
  }
  if (!has_value) {
    value.kind = CellKind::empty;
    return {};
  }
  return set_value(value, type, style, value.text);
}

Status XlsxSheetStream::set_value(CellValue& value, CellType type, std::uint64_t style,
                                  std::string_view text) {
  // A number travels as the text the workbook stores: only its form is
  // checked here, and whoever takes the cell reads the number, or its
  // cell text, when it needs them.
  auto set_number = [&]() -> bool {
    if (!is_decimal_number_text(text)) return false;
    value.number_text = text;
    tables_->set_number_kind(value, style);
    return true;
  };
  // Kinds that keep the text hold it in value.text; the view may already be
  // of it.
  auto keep_text = [&] {
    if (text.data() != value.text.data()) value.text.assign(text);
  };
  switch (type) {
    case CellType::absent:
      if (!set_number()) {
        keep_text();
        decode_ooxml_escapes(value.text);
        value.kind = CellKind::text;
      }
      return {};
    case CellType::n: {
      if (text.empty()) {
        value.kind = CellKind::empty;
        return {};
      }
      if (!set_number()) return fail(fmt::format("numeric cell value '{}' is not a number", text));
      return {};
    }
    case CellType::s:
      // An empty v holds no index: the cell is empty, as an empty number is.
      if (text.empty()) {
        value.kind = CellKind::empty;
        return {};
      }
      return tables_->set_shared_text(value, parse_unsigned_index(text).value_or(0));
    case CellType::str:
    case CellType::inline_str:
      keep_text();
      decode_ooxml_escapes(value.text);
      value.kind = CellKind::text;
      return {};
    case CellType::b:
      value.kind = CellKind::boolean;
      value.boolean = text != "0";
      return {};
    case CellType::e:
      if (!error_kind(text, value.error)) return unknown_cell_error(fmt::format("'{}'", text));
      value.kind = CellKind::error;
      return {};
    case CellType::d:
      keep_text();
      value.kind = CellKind::iso_date_time;
      return {};
    case CellType::other:
      break;
  }
  return fail(fmt::format("unknown cell type '{}'", type_));
}

Status XlsxSheetStream::read_value_text(std::string& out) {
  tokenizer_.report_text(true);
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, next_event());
    if (event == XmlEvent::text) {
      out.append(tokenizer_.text());
    } else if (event == XmlEvent::end_element) {
      tokenizer_.report_text(false);
      return {};
    } else {
      return fail(fmt::format("unexpected element {} in a cell value", tokenizer_.name()));
    }
  }
}

Status XlsxSheetStream::read_rich_text(std::string& out) {
  const std::size_t base = tokenizer_.depth();
  std::size_t phonetic_depth = 0;
  std::size_t text_depth = 0;
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, next_event());
    const std::size_t depth = tokenizer_.depth();
    if (event == XmlEvent::start_element) {
      if (phonetic_depth != 0) continue;
      const std::string_view local = tokenizer_.local_name();
      if (local == "rPh") phonetic_depth = depth;
      else if (local == "t" && text_depth == 0) text_depth = depth;
    } else if (event == XmlEvent::end_element) {
      if (depth < base) {
        tokenizer_.report_text(false);
        return {};
      }
      if (depth + 1 == text_depth) text_depth = 0;
      if (depth + 1 == phonetic_depth) phonetic_depth = 0;
    } else if (event == XmlEvent::text && text_depth != 0) {
      out.append(tokenizer_.text());
    }
    tokenizer_.report_text(text_depth != 0);
  }
}

}  // namespace gridpack::xlsx
