#include "xlsb/shared_strings.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"

namespace gridpack::xlsb {

Result<SharedStrings> SharedStrings::read(RecordReader& reader, std::uint64_t part_size) {
  SharedStrings table;
  // Text in UTF-8 takes at most the bytes of its UTF-16 for the ASCII and
  // Latin ranges, so the part's size covers most tables.
  table.arena_.reserve_declared(part_size);
  std::string text;  // One entry's text, reused.
  RecordHeader header;
  while (true) {
    GRIDPACK_ASSIGN_OR_RETURN(const bool more, reader.next(header));
    if (!more) break;
    if (header.type == record::kBeginSharedStrings) {
      GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
      PayloadCursor cursor(payload);
      GRIDPACK_TRY(cursor.u32());  // Total references, not needed.
      GRIDPACK_ASSIGN_OR_RETURN(const std::uint32_t unique, cursor.u32());
      // The count is only a hint from the file, so the reservation is capped.
      table.ends_.reserve(std::min<std::uint32_t>(unique, 1u << 20));
      continue;
    }
    if (header.type != record::kSharedStringItem) continue;
    GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
    PayloadCursor cursor(payload);
    GRIDPACK_TRY(cursor.u8());  // Flags: formatting runs and phonetic text follow the text.
    text.clear();
    GRIDPACK_TRY(cursor.wide_string(text));
    table.arena_.append(text);
    if (table.arena_.size() > std::numeric_limits<std::uint32_t>::max()) {
      return fail("Shared-string table too large");
    }
    table.ends_.push_back(static_cast<std::uint32_t>(table.arena_.size()));
  }
  return table;
}

}  // namespace gridpack::xlsb
