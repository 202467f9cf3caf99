#include "xlsb/shared_strings.hpp"

#include <string>

#include "xlsb/payload_cursor.hpp"
#include "xlsb/record_types.hpp"

namespace gridpack::xlsb {
namespace {

// An entry's record takes at least a type and a size byte, the flags byte
// and the text's 32-bit length, which bounds the entry count that the
// table's declared count may reserve.
constexpr std::uint64_t kMinEntryBytes = 7;

}  // namespace

Result<SharedStringTable> read_shared_strings(RecordReader& reader, std::uint64_t part_size) {
  SharedStringTable table;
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
      table.reserve(part_size, unique, kMinEntryBytes);
      continue;
    }
    if (header.type != record::kSharedStringItem) continue;
    GRIDPACK_ASSIGN_OR_RETURN(const auto payload, reader.read_payload());
    PayloadCursor cursor(payload);
    GRIDPACK_TRY(cursor.u8());  // Flags: formatting runs and phonetic text follow the text.
    text.clear();
    GRIDPACK_TRY(cursor.wide_string(text));
    table.append(text);
    GRIDPACK_TRY(table.end_entry());
  }
  return table;
}

}  // namespace gridpack::xlsb
