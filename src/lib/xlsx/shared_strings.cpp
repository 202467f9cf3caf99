#include "xlsx/shared_strings.hpp"

#include <algorithm>
#include <charconv>

#include "xlsx/ooxml_escape.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack {
namespace {

// The part's size bounds its text, so the arena is reserved once at that
// size instead of doubling: doubling a table of hundreds of megabytes
// copies it and briefly holds it twice, which is the conversion's peak
// memory. Pages of the reservation never written cost no memory. The cap
// keeps a false declared size from reserving much; past it the arena grows.
constexpr std::uint64_t kMaxArenaReservation = std::uint64_t{1} << 30;

// An entry takes at least "<si/>" in the part, which bounds the entry count
// that the sst element's uniqueCount may reserve.
constexpr std::uint64_t kMinEntryBytes = 5;

}  // namespace

Result<SharedStrings> SharedStrings::read(std::unique_ptr<ByteSource> part) {
  const std::uint64_t part_size = part->size_hint();
  XmlTokenizer tokenizer(std::move(part));
  SharedStrings table;
  table.text_.reserve(static_cast<std::size_t>(std::min(part_size, kMaxArenaReservation)));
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
          if (const std::string_view* count = tokenizer.attribute("uniqueCount")) {
            std::uint64_t entries = 0;
            std::from_chars(count->data(), count->data() + count->size(), entries);
            table.ends_.reserve(static_cast<std::size_t>(
                std::min(entries, std::min(part_size, kMaxArenaReservation) / kMinEntryBytes)));
          }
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
        // No shrink_to_fit: it would copy the whole arena once more, and
        // the unwritten tail of the reservation holds no memory pages.
        return table;
    }
  }
}

}  // namespace gridpack
