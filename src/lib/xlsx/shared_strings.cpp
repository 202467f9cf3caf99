#include "xlsx/shared_strings.hpp"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

#include "xlsx/ooxml_escape.hpp"
#include "xml/xml_chars.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack::xlsx {
namespace {

// An entry takes at least "<si/>" in the part, which bounds the entry count
// that the sst element's uniqueCount may reserve.
constexpr std::uint64_t kMinEntryBytes = 5;

// Matches, at the start of `window` after any XML white space other than
// CR, an entry in the form writers use for plain strings:
//   <si><t>text</t></si>   or   <si><t xml:space="preserve">text</t></si>
// with plain character data for text. Returns the length matched and sets
// `text`, or returns 0 (the entry is then read through the tokenizer).
std::size_t scan_simple_entry(std::string_view window, std::string_view& text) {
  const char* const begin = window.data();
  const char* const end = begin + window.size();
  const char* p = skip_plain_spaces(begin, end);
  static constexpr std::string_view kOpen = "<si><t>";
  static constexpr std::string_view kOpenPreserving = "<si><t xml:space=\"preserve\">";
  static constexpr std::string_view kClose = "</t></si>";
  if (starts_with_bytes(p, end, kOpen)) {
    p += kOpen.size();
  } else if (starts_with_bytes(p, end, kOpenPreserving)) {
    p += kOpenPreserving.size();
  } else {
    return 0;
  }
  const char* const text_end = plain_text_end(p, end);
  if (!starts_with_bytes(text_end, end, kClose)) return 0;
  text = std::string_view(p, static_cast<std::size_t>(text_end - p));
  return static_cast<std::size_t>(text_end + kClose.size() - begin);
}

// The entry being built is complete: its escapes are decoded in place.
Status end_entry(SharedStringTable& table) {
  const std::span<char> entry = table.open_entry();
  table.shrink_open_entry(decode_ooxml_escapes(entry.data(), 0, entry.size()));
  return table.end_entry();
}

}  // namespace

Result<SharedStringTable> read_shared_strings(std::unique_ptr<ByteSource> part) {
  const std::uint64_t part_size = part->size_hint();
  XmlTokenizer tokenizer(std::move(part));
  // Only the text of the entries' t elements is kept.
  tokenizer.report_text(false);
  SharedStringTable table;
  std::size_t entry_depth = 0;     // Depth of the open entry, 0 outside one.
  std::size_t phonetic_depth = 0;  // Depth of an open rPh, 0 outside one.
  std::size_t text_depth = 0;      // Depth of an open t that counts, 0 outside one.
  bool in_table = false;  // The sst element is open.
  for (;;) {
    // Between entries, an entry in its usual form is taken without events.
    if (in_table && tokenizer.depth() == 1) {
      std::string_view text;
      const std::size_t length = scan_simple_entry(tokenizer.raw_window(), text);
      if (length != 0) {
        table.append(text);
        GRIDPACK_TRY(end_entry(table));
        tokenizer.consume_raw(length);
        continue;
      }
    }
    GRIDPACK_ASSIGN_OR_RETURN(const XmlEvent event, tokenizer.next());
    switch (event) {
      case XmlEvent::start_element: {
        const std::size_t depth = tokenizer.depth();
        const std::string_view local = tokenizer.local_name();
        if (depth == 1) {
          if (local != "sst") return fail("the shared strings part's root is not an sst element");
          in_table = true;
          std::uint64_t entries = 0;
          if (const std::string_view* count = tokenizer.attribute("uniqueCount")) {
            std::from_chars(count->data(), count->data() + count->size(), entries);
          }
          table.reserve(part_size, entries, kMinEntryBytes);
        } else if (depth == 2) {
          // Entries are si; early writers called them sstItem.
          if (local == "si" || local == "sstItem") entry_depth = depth;
        } else if (entry_depth != 0 && phonetic_depth == 0) {
          if (local == "rPh") phonetic_depth = depth;
          else if (local == "t" && text_depth == 0) text_depth = depth;
        }
        tokenizer.report_text(text_depth != 0);
        break;
      }
      case XmlEvent::end_element: {
        const std::size_t depth = tokenizer.depth() + 1;  // The closed element's depth.
        if (depth == text_depth) text_depth = 0;
        tokenizer.report_text(text_depth != 0);
        if (depth == phonetic_depth) phonetic_depth = 0;
        if (depth == entry_depth) {
          entry_depth = 0;
          GRIDPACK_TRY(end_entry(table));
        }
        break;
      }
      case XmlEvent::text:
        if (text_depth != 0) table.append(tokenizer.text());
        break;
      case XmlEvent::end_document:
        // No shrink_to_fit: it would copy the whole arena once more, and
        // the unwritten tail of the reservation holds no memory pages.
        return table;
    }
  }
}

}  // namespace gridpack::xlsx
