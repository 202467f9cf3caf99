/*
 * Turns a sheet part's relationship type URI into a sheet kind, and a kind into words for
 * messages. The chart and dialog sheet tests come first, then the macro sheet test with its second
 * namespace. No type is an error here: one that matches nothing falls through to worksheet.
 */
#include "workbook/sheet_entry.hpp"

#include "package/relationships.hpp"

namespace gridpack {
namespace {

// Macro sheets are an extension of Microsoft's, with its own namespace.
constexpr std::string_view kMicrosoftPrefix = "http://schemas.microsoft.com/office/2006/relationships/";

bool is_macro_sheet_type(std::string_view type) {
  for (const std::string_view kind : {"xlMacrosheet", "xlIntlMacrosheet"}) {
    if (is_relationship_type(type, kind)) return true;
    // Equal sizes leave no room between prefix and kind: the prefix followed by "x/xlMacrosheet"
    // passes both other tests but is too long.
    if (type.size() == kMicrosoftPrefix.size() + kind.size() && type.starts_with(kMicrosoftPrefix) &&
        type.ends_with(kind)) {
      return true;
    }
  }
  return false;
}

}  // namespace

SheetKind sheet_kind_of_relationship(std::string_view type) {
  if (is_relationship_type(type, "chartsheet")) return SheetKind::chart_sheet;
  if (is_relationship_type(type, "dialogsheet")) return SheetKind::dialog_sheet;
  if (is_macro_sheet_type(type)) return SheetKind::macro_sheet;
  return SheetKind::worksheet;
}

std::string_view sheet_kind_word(SheetKind kind) {
  switch (kind) {
    case SheetKind::worksheet:
      return "worksheet";
    case SheetKind::chart_sheet:
      return "chart sheet";
    case SheetKind::dialog_sheet:
      return "dialog sheet";
    case SheetKind::macro_sheet:
      return "macro sheet";
  }
  return "worksheet";
}

}  // namespace gridpack
