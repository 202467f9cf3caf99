#include "parquet/footer_row_groups.hpp"

#include "core/dcheck.hpp"
#include "parquet/thrift_compact_encoder.hpp"

namespace gridpack::parquet {
namespace {

// A kept entry: the number of its chunks, then per chunk the entry's bytes
// up to where that chunk's locations go and the chunk's column index and
// offset index lengths, then the entry's remaining bytes; each count and
// length an unsigned LEB128 number, the bytes each after their length.

// Reads the number at `pos` of `bytes`, moving `pos` past it.
Result<std::uint64_t> read_number(std::string_view bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[pos++]);
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return value;
  }
  return fail("Held row group metadata is cut short");
}

// Reads a length-prefixed run of bytes.
Result<std::string_view> read_piece(std::string_view bytes, std::size_t& pos) {
  GRIDPACK_ASSIGN_OR_RETURN(const std::uint64_t length, read_number(bytes, pos));
  if (length > bytes.size() - pos) return fail("Held row group metadata is cut short");
  const std::string_view piece = bytes.substr(pos, static_cast<std::size_t>(length));
  pos += static_cast<std::size_t>(length);
  return piece;
}

}  // namespace

FooterRowGroups::FooterRowGroups(std::size_t block_bytes) : entries_(block_bytes) {}

Status FooterRowGroups::add(const RowGroupMetaData& group,
                            std::span<const PageIndexLengths> page_index) {
  GRIDPACK_DCHECK(page_index.size() == group.columns.size());
  entry_.clear();
  cuts_.clear();
  append_row_group_entry(group, entry_, cuts_);
  std::string& kept = entries_.open_block();
  ThriftCompactEncoder numbers(kept);
  numbers.write_varint(cuts_.size());
  std::size_t from = 0;
  for (std::size_t c = 0; c < cuts_.size(); ++c) {
    numbers.write_varint(cuts_[c] - from);
    kept.append(entry_, from, cuts_[c] - from);
    numbers.write_varint(static_cast<std::uint32_t>(page_index[c].column_index));
    numbers.write_varint(static_cast<std::uint32_t>(page_index[c].offset_index));
    from = cuts_[c];
  }
  numbers.write_varint(entry_.size() - from);
  kept.append(entry_, from);
  ++count_;
  // A block ends only between entries, so that each is read back whole.
  return entries_.seal_if_full();
}

Status FooterRowGroups::splice_block(std::string_view block, PageIndexStarts& next,
                                     std::string& out) {
  std::size_t pos = 0;
  while (pos < block.size()) {
    GRIDPACK_ASSIGN_OR_RETURN(const std::uint64_t chunks, read_number(block, pos));
    for (std::uint64_t c = 0; c < chunks; ++c) {
      GRIDPACK_ASSIGN_OR_RETURN(const std::string_view piece, read_piece(block, pos));
      out.append(piece);
      GRIDPACK_ASSIGN_OR_RETURN(const std::uint64_t column_index, read_number(block, pos));
      GRIDPACK_ASSIGN_OR_RETURN(const std::uint64_t offset_index, read_number(block, pos));
      append_page_index_locations(next.offset_indexes, static_cast<std::int32_t>(offset_index),
                                  next.column_indexes, static_cast<std::int32_t>(column_index),
                                  out);
      next.column_indexes += static_cast<std::int64_t>(column_index);
      next.offset_indexes += static_cast<std::int64_t>(offset_index);
    }
    GRIDPACK_ASSIGN_OR_RETURN(const std::string_view rest, read_piece(block, pos));
    out.append(rest);
  }
  return {};
}

}  // namespace gridpack::parquet
