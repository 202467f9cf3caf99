/*
 * Walks the styles XML once, passing custom number format codes and the cell formats that name
 * them by id to a builder, whose finish() makes the result. Two flags carry which second-level
 * section the walk is in, so an entry counts only inside its own section. A malformed entry ends
 * the reading with an error.
 */
#include "xlsx/cell_formats.hpp"

#include <charconv>
#include <memory>
#include <optional>

#include "xml/xml_tokenizer.hpp"

namespace gridpack::xlsx {
namespace {

// The end check refuses trailing text and from_chars takes no sign here: "14" gives 14, while
// "14x", "-1" and "4294967296" give nullopt.
std::optional<std::uint32_t> parse_format_id(std::string_view text) {
  std::uint32_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return id;
}

}  // namespace

Result<CellFormats> read_cell_formats(std::string_view xml) {
  XmlTokenizer tokenizer(std::make_unique<MemoryByteSource>(xml));
  CellFormats::Builder formats;
  bool in_formats = false;
  bool in_cell_xfs = false;
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, tokenizer.next());
    if (event == XmlEvent::end_document) break;
    if (event == XmlEvent::end_element) {
      if (tokenizer.depth() == 1) in_formats = in_cell_xfs = false;
      continue;
    }
    if (event != XmlEvent::start_element) continue;
    const std::size_t depth = tokenizer.depth();
    const std::string_view local = tokenizer.local_name();
    if (depth == 1) {
      if (local != "styleSheet") return fail("the styles part's root is not a styleSheet element");
    } else if (depth == 2) {
      // Both flags are set anew at each second-level element, so an xf under cellStyleXfs is not
      // taken for a cell format.
      in_formats = local == "numFmts";
      in_cell_xfs = local == "cellXfs";
    } else if (depth == 3 && in_formats && local == "numFmt") {
      const std::string_view* id_text = tokenizer.attribute("numFmtId");
      const std::string_view* code = tokenizer.attribute("formatCode");
      if (id_text == nullptr || code == nullptr) return fail("numFmt without numFmtId or formatCode");
      const std::optional<std::uint32_t> id = parse_format_id(*id_text);
      if (!id) return fail("numFmt with a malformed numFmtId");
      formats.add_number_format(*id, *code);
    } else if (depth == 3 && in_cell_xfs && local == "xf") {
      // An xf without numFmtId still adds an entry, with id 0: skipping it would shift the index
      // of later formats.
      std::uint32_t id = 0;
      if (const std::string_view* id_text = tokenizer.attribute("numFmtId")) {
        const std::optional<std::uint32_t> parsed = parse_format_id(*id_text);
        if (!parsed) return fail("xf with a malformed numFmtId");
        id = *parsed;
      }
      formats.add_cell_format(id);
    }
  }
  return formats.finish();
}

}  // namespace gridpack::xlsx
