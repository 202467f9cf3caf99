#include "workbook/shared_string_table.hpp"

#include <algorithm>

#include "workbook/reader_errors.hpp"

namespace gridpack {

Result<std::string_view> SharedStringTable::index_past_table(std::uint64_t index) const {
  return shared_string_index_past_table(index, size());
}

void SharedStringTable::reserve(std::uint64_t part_bytes, std::uint64_t declared_entries,
                                std::uint64_t min_entry_bytes) {
  // The part's size bounds its text, so the arena is reserved once at that
  // size instead of doubling: doubling a table of hundreds of megabytes
  // copies it and briefly holds it twice, which is the conversion's peak
  // memory. Pages of the reservation never written cost nothing.
  text_.reserve_declared(part_bytes);
  const std::uint64_t bounded_part = std::min(part_bytes, LargeBuffer::kMaxDeclaredReservation);
  ends_.reserve(static_cast<std::size_t>(std::min(declared_entries, bounded_part / min_entry_bytes)));
}

Status SharedStringTable::too_large() const {
  if (ends_.size() >= kMaxEntries) return fail("the shared-string table passes 4294967295 entries");
  return fail("the shared-string table passes 4 GiB of text");
}

}  // namespace gridpack
