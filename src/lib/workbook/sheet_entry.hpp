// What a workbook declares about each of its sheets: its name, its kind and
// whether it is shown, as both workbook formats record them.
//
// The kind comes from the relationship type of the sheet's part in the
// workbook's relationships, the state from the workbook's own entry for the
// sheet. A sheet whose kind cannot be told (its relationship leads nowhere,
// or is of a type no sheet kind has) is listed as a worksheet, so that a
// caller converting every worksheet tries it and reports why it cannot be
// read instead of passing over it.
#pragma once

#include <string>
#include <string_view>

namespace gridpack {

enum class SheetKind { worksheet, chart_sheet, dialog_sheet, macro_sheet };

enum class SheetState { visible, hidden, very_hidden };

// One sheet the workbook part declares.
struct SheetEntry {
  std::string name;
  SheetKind kind = SheetKind::worksheet;
  SheetState state = SheetState::visible;
  std::string relationship_id;  // Empty when the entry names no part.
  // Filled by the package walk from the workbook's relationships; empty
  // when the relationship id leads nowhere.
  std::string part;               // The sheet's part name.
  std::string relationship_type;  // The full type URI.
};

// The kind for the relationship type URI `type` of a sheet's part: a
// worksheet, chart sheet or dialog sheet in the transitional or strict
// namespace, a macro sheet (or international macro sheet) in Microsoft's
// namespace; a worksheet for any other type.
SheetKind sheet_kind_of_relationship(std::string_view type);

// The kind as a word for messages: "worksheet", "chart sheet",
// "dialog sheet", "macro sheet".
std::string_view sheet_kind_word(SheetKind kind);

}  // namespace gridpack
