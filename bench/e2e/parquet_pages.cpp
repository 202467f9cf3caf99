/*
 * Finds the pages of a Parquet file without a Parquet library, using a small reader for Thrift's
 * compact protocol. read_stored_pages goes from the trailing footer to the column chunk places,
 * then steps through each chunk header by header, collecting views of the compressed payloads.
 * decompress_page later turns one such view into its body. The struct walkers take callbacks that
 * consume the fields they want and leave the rest to be skipped. Read errors stick in the cursor,
 * so callers test failed() once after a whole walk instead of after each value.
 */
#include "e2e/parquet_pages.hpp"

#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace gridpack::bench {
namespace {

// Thrift compact protocol element types.
enum : int {
  // These are the type codes found in the low four bits of a field or list header; kStop ends a
  // struct.
  kStop = 0, kTrue = 1, kFalse = 2, kByte = 3, kI16 = 4, kI32 = 5, kI64 = 6,
  kDouble = 7, kBinary = 8, kList = 9, kSet = 10, kMap = 11, kStruct = 12,
};

constexpr std::int32_t kCodecZstd = 6;
constexpr std::int32_t kDataPage = 0;
constexpr std::int32_t kDictionaryPage = 2;

// A cursor over compact-protocol bytes. Every read past the end, and every
// malformed element, sets `failed`; values read after that are zero.
class ThriftCursor {
 public:
  explicit ThriftCursor(std::string_view bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }

  // Seven bits per byte, lowest group first, with the high bit meaning more follows: 0xAC 0x02
  // gives 44 + (2 << 7) = 300. A tenth byte that still has its high bit set fails, as the value
  // would not fit 64 bits.
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const int byte = next();
      if (byte < 0) return 0;
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    failed_ = true;
    return 0;
  }

  // Undoes the mapping that keeps small negative numbers short: 3 becomes 1 ^ -1 = -2, and 4
  // becomes 2.
  std::int64_t zigzag() {
    const std::uint64_t v = varint();
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }

  // Calls on_field(id, type) for each field of the struct that starts here;
  // a field it does not consume (returns false) is skipped.
  template <typename OnField>
  void walk_struct(OnField&& on_field) {
    // skip() comes back here for nested structs, so this limit bounds the recursion that malformed
    // input can cause.
    if (++depth_ > 64) {
      failed_ = true;
      return;
    }
    std::int16_t last_id = 0;
    while (!failed_) {
      const int header = next();
      if (header < 0 || (header & 0x0f) == kStop) break;
      const int type = header & 0x0f;
      const int delta = header >> 4;
      // The high four bits hold the step from the previous field id, so 0x15 after id 3 is field 4
      // of type kI32. A step of zero means the full id follows as a zigzag number.
      const auto id = static_cast<std::int16_t>(delta != 0 ? last_id + delta : zigzag());
      last_id = id;
      // A callback that returns false must not have read any of the value, because skip() starts
      // at its first byte.
      if (!on_field(id, type)) skip(type);
    }
    --depth_;
  }

  // Calls on_element(type) for each element of the list that starts here;
  // on_element must consume the element.
  template <typename OnElement>
  void walk_list(OnElement&& on_element) {
    const int header = next();
    if (header < 0) return;
    std::uint64_t size = static_cast<std::uint64_t>(header) >> 4;
    // Sizes up to 14 fit in the header byte; 15 there means the real size follows as a varint.
    if (size == 15) size = varint();
    const int type = header & 0x0f;
    for (std::uint64_t i = 0; i < size && !failed_; ++i) on_element(type);
  }

  // Moves past one value by its type alone, recursing into containers. An unknown type has no
  // known length, so it fails the cursor.
  void skip(int type) {
    switch (type) {
      case kTrue:
      case kFalse:
        return;  // A struct field's boolean is its type.
      case kByte:
        next();
        return;
      case kI16:
      case kI32:
      case kI64:
        varint();
        return;
      case kDouble:
        advance(8);
        return;
      case kBinary:
        advance(varint());
        return;
      case kList:
      case kSet:
        walk_list([&](int element) {
          // In a list a boolean takes one byte.
          if (element == kTrue || element == kFalse) next();
          else skip(element);
        });
        return;
      case kMap: {
        const std::uint64_t size = varint();
        // An empty map is just its zero size. With no types byte after it, reading on would
        // swallow the next field's header.
        if (size == 0) return;
        const int types = next();
        for (std::uint64_t i = 0; i < size && !failed_; ++i) {
          skip(types >> 4);
          skip(types & 0x0f);
        }
        return;
      }
      case kStruct:
        walk_struct([](std::int16_t, int) { return false; });
        return;
      default:
        failed_ = true;
    }
  }

 private:
  // Returns the byte as 0 to 255, or -1 at the end, so a 0xff byte is not mistaken for failure.
  int next() {
    if (failed_ || pos_ >= bytes_.size()) {
      failed_ = true;
      return -1;
    }
    return static_cast<unsigned char>(bytes_[pos_++]);
  }

  void advance(std::uint64_t n) {
    // pos_ never exceeds the size, so the subtraction cannot wrap, whereas pos_ + n could for a
    // huge n.
    if (failed_ || n > bytes_.size() - pos_) {
      failed_ = true;
      return;
    }
    pos_ += n;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

// Where one column chunk's pages lie.
struct ChunkPlace {
  // The -1 defaults mark fields absent from the footer. read_stored_pages rejects a chunk that
  // lacks the codec, the data page offset or the size; a missing dictionary offset just means no
  // dictionary page.
  std::int32_t codec = -1;
  std::int64_t data_page_offset = -1;
  std::int64_t dictionary_page_offset = -1;
  std::int64_t total_compressed_size = -1;
};

ChunkPlace read_column_metadata(ThriftCursor& in) {
  ChunkPlace place;
  in.walk_struct([&](std::int16_t id, int type) {
    switch (id) {
      case 4:
        // The type is tested before reading, so a field of an unexpected type is skipped by its
        // actual type and keeps its default.
        if (type != kI32) return false;
        place.codec = static_cast<std::int32_t>(in.zigzag());
        return true;
      case 7:
        if (type != kI64) return false;
        place.total_compressed_size = in.zigzag();
        return true;
      case 9:
        if (type != kI64) return false;
        place.data_page_offset = in.zigzag();
        return true;
      case 11:
        if (type != kI64) return false;
        place.dictionary_page_offset = in.zigzag();
        return true;
      default:
        return false;
    }
  });
  return place;
}

// The places of every column chunk in the footer (FileMetaData).
std::vector<ChunkPlace> read_chunk_places(ThriftCursor& in) {
  std::vector<ChunkPlace> places;
  // Each level picks out one field and lets walk_struct skip its siblings, descending from row
  // groups to columns to metadata.
  in.walk_struct([&](std::int16_t id, int type) {
    if (id != 4 || type != kList) return false;  // row_groups
    in.walk_list([&](int) {
      in.walk_struct([&](std::int16_t group_field, int group_type) {
        if (group_field != 1 || group_type != kList) return false;  // columns
        in.walk_list([&](int) {
          in.walk_struct([&](std::int16_t chunk_field, int chunk_type) {
            if (chunk_field != 3 || chunk_type != kStruct) return false;  // meta_data
            places.push_back(read_column_metadata(in));
            return true;
          });
        });
        return true;
      });
    });
    return true;
  });
  return places;
}

struct PageHeaderFields {
  std::int32_t type = -1;
  std::int32_t uncompressed_size = -1;
  std::int32_t compressed_size = -1;
};

// Leaves the cursor just past the header's stop byte, where the payload begins. The nested
// page-specific structs are skipped.
PageHeaderFields read_page_header(ThriftCursor& in) {
  PageHeaderFields header;
  in.walk_struct([&](std::int16_t id, int type) {
    if (type != kI32 || id < 1 || id > 3) return false;
    const auto value = static_cast<std::int32_t>(in.zigzag());
    if (id == 1) header.type = value;
    if (id == 2) header.uncompressed_size = value;
    if (id == 3) header.compressed_size = value;
    return true;
  });
  return header;
}

std::uint32_t le32(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;  // gridpack builds only for little-endian machines
}

}  // namespace

Result<std::vector<StoredPage>> read_stored_pages(std::string_view file) {
  if (file.size() < 12 || file.substr(0, 4) != "PAR1" || file.substr(file.size() - 4) != "PAR1") {
    return fail("not a Parquet file (no PAR1 at both ends)");
  }
  // The file ends with the footer, its four-byte length and the magic. In a 1000-byte file with a
  // 200-byte footer, the footer starts at 792. The 12 bytes subtracted below are the two magics
  // and the length.
  const std::uint32_t footer_size = le32(file.data() + file.size() - 8);
  if (footer_size > file.size() - 12) return fail("footer length runs past the start of the file");
  ThriftCursor footer(file.substr(file.size() - 8 - footer_size, footer_size));
  const std::vector<ChunkPlace> places = read_chunk_places(footer);
  if (footer.failed()) return fail("malformed footer");

  std::vector<StoredPage> pages;
  for (const ChunkPlace& place : places) {
    if (place.codec != kCodecZstd) return fail("column chunk not compressed with ZSTD");
    // The dictionary page, when present, comes before the data pages, so the earlier offset is
    // where the chunk begins. A missing data page offset makes the minimum -1, which the next
    // check rejects.
    const std::int64_t start = place.dictionary_page_offset >= 0
                                   ? std::min(place.dictionary_page_offset, place.data_page_offset)
                                   : place.data_page_offset;
    // Offsets below 4 would fall inside the leading magic. Both values are known to be
    // non-negative before the unsigned sum, so it cannot wrap.
    if (start < 4 || place.total_compressed_size < 0 ||
        static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(place.total_compressed_size) >
            file.size()) {
      return fail("column chunk lies outside the file");
    }
    const std::string_view chunk =
        file.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(place.total_compressed_size));
    std::size_t pos = 0;
    while (pos < chunk.size()) {
      ThriftCursor in(chunk.substr(pos));
      const PageHeaderFields header = read_page_header(in);
      if (in.failed() || header.compressed_size < 0 || header.uncompressed_size < 0) {
        return fail("malformed page header at offset " +
                    std::to_string(start + static_cast<std::int64_t>(pos)));
      }
      if (header.type != kDataPage && header.type != kDictionaryPage) {
        return fail("page of type " + std::to_string(header.type) +
                    " (only version-1 data and dictionary pages are read)");
      }
      // The header's length is stored nowhere; it is known only from how far the cursor went.
      pos += in.position();
      if (static_cast<std::size_t>(header.compressed_size) > chunk.size() - pos) {
        return fail("page runs past its column chunk");
      }
      pages.push_back({header.type, header.uncompressed_size,
                       chunk.substr(pos, static_cast<std::size_t>(header.compressed_size))});
      pos += static_cast<std::size_t>(header.compressed_size);
    }
  }
  return pages;
}

// Expects a non-negative uncompressed size, which read_stored_pages ensures. A body larger than
// declared makes ZSTD report an error, as the buffer is too small; a shorter one is caught by the
// size comparison.
Result<std::string> decompress_page(const StoredPage& page) {
  std::string body(static_cast<std::size_t>(page.uncompressed_size), '\0');
  const std::size_t size =
      ZSTD_decompress(body.data(), body.size(), page.payload.data(), page.payload.size());
  if (ZSTD_isError(size)) return fail(std::string("ZSTD: ") + ZSTD_getErrorName(size));
  if (size != body.size()) return fail("page body shorter than its header says");
  return body;
}

}  // namespace gridpack::bench
