/*
 * Makes one pass over the tokenizer's events, picking out the date flag and the sheet entries by
 * element depth and local name. A tokenizer error, a wrong root or an incomplete sheet element
 * ends the read with an error, so no partial workbook is returned. A workbook that lists no sheets
 * still succeeds.
 */
#include "xlsx/workbook_part.hpp"

#include <memory>

#include "xml/xml_tokenizer.hpp"

namespace gridpack::xlsx {
namespace {

// A sheet element's state attribute; shown when absent or of another value.
SheetState sheet_state(const std::string_view* state) {
  if (state == nullptr) return SheetState::visible;
  // The match is exact, so "Hidden" counts as visible.
  if (*state == "hidden") return SheetState::hidden;
  if (*state == "veryHidden") return SheetState::very_hidden;
  return SheetState::visible;
}

}  // namespace

Result<WorkbookPart> read_workbook_part(std::string_view xml) {
  XmlTokenizer tokenizer(std::make_unique<MemoryByteSource>(xml));
  WorkbookPart workbook;
  bool in_sheets = false;
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, tokenizer.next());
    if (event == XmlEvent::end_document) break;
    const std::size_t depth = tokenizer.depth();
    if (event == XmlEvent::end_element) {
      if (depth == 2 && tokenizer.local_name() == "sheets") in_sheets = false;
      continue;
    }
    if (event != XmlEvent::start_element) continue;
    const std::string_view local = tokenizer.local_name();
    if (depth == 1) {
      if (local != "workbook") return fail("the workbook part's root is not a workbook element");
    } else if (depth == 2 && local == "workbookPr") {
      if (const std::string_view* flag = tokenizer.attribute("date1904")) {
        // Other values, such as "0" or "TRUE", give false.
        workbook.date1904 = *flag == "1" || *flag == "true";
      }
    } else if (depth == 2 && local == "sheets") {
      in_sheets = true;
    } else if (depth == 3 && in_sheets && local == "sheet") {
      const std::string_view* name = tokenizer.attribute("name");
      // The relationship id is the only "id" in a namespace (r:id).
      const std::string_view* id = nullptr;
      for (const XmlAttribute& attribute : tokenizer.attributes()) {
        // For r:id="rId3" the local name is "id" but the full name is "r:id", so it is taken; a
        // plain id="7" is skipped.
        if (attribute.local_name == "id" && attribute.name != "id") id = &attribute.value;
      }
      // Only absence is tested: an empty name or id passes.
      if (name == nullptr || id == nullptr) return fail("sheet without a name or relationship id");
      SheetEntry& sheet = workbook.sheets.emplace_back();
      sheet.name = *name;
      sheet.relationship_id = *id;
      sheet.state = sheet_state(tokenizer.attribute("state"));
    }
  }
  return workbook;
}

}  // namespace gridpack::xlsx
