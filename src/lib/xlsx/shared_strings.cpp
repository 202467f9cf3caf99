#include "xlsx/shared_strings.hpp"

#include "xlsx/ooxml_escape.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack {

Result<SharedStrings> SharedStrings::read(std::unique_ptr<ByteSource> part) {
  XmlTokenizer tokenizer(std::move(part));
  SharedStrings table;
  std::size_t entry_depth = 0;     // Depth of the open entry, 0 outside one.
  std::size_t phonetic_depth = 0;  // Depth of an open rPh, 0 outside one.
  std::size_t text_depth = 0;      // Depth of an open t that counts, 0 outside one.
  std::size_t entry_begin = 0;
  for (;;) {
    Result<XmlEvent> event = tokenizer.next();
    if (!event) return fail("malformed shared strings part", event.error());
    switch (*event) {
      case XmlEvent::start_element: {
        const std::size_t depth = tokenizer.depth();
        const std::string_view local = tokenizer.local_name();
        if (depth == 1) {
          if (local != "sst") return fail("the shared strings part's root is not an sst element");
        } else if (depth == 2) {
          // Entries are si; early writers called them sstItem.
          if (local == "si" || local == "sstItem") {
            entry_depth = depth;
            entry_begin = table.text_.size();
          }
        } else if (entry_depth != 0 && phonetic_depth == 0) {
          if (local == "rPh") phonetic_depth = depth;
          else if (local == "t" && text_depth == 0) text_depth = depth;
        }
        break;
      }
      case XmlEvent::end_element: {
        const std::size_t depth = tokenizer.depth() + 1;  // The closed element's depth.
        if (depth == text_depth) text_depth = 0;
        if (depth == phonetic_depth) phonetic_depth = 0;
        if (depth == entry_depth) {
          entry_depth = 0;
          table.text_.resize(decode_ooxml_escapes(table.text_.data(), entry_begin, table.text_.size()));
          table.ends_.push_back(table.text_.size());
        }
        break;
      }
      case XmlEvent::text:
        if (text_depth != 0) table.text_.append(tokenizer.text());
        break;
      case XmlEvent::end_document:
        table.text_.shrink_to_fit();
        table.ends_.shrink_to_fit();
        return table;
    }
  }
}

}  // namespace gridpack
