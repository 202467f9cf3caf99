/*
 * Builds zip archives in memory for the tests, record by record. build_zip makes one pass over the
 * members, writing each local header, its data and, when asked, a descriptor; a second pass writes
 * the central directory, and the end records follow. The second pass needs the offsets and values
 * kept by the first, so their order is fixed. Member data comes from deflate_raw, from the content
 * as it is, or from raw_data, which is how repeated_member hands over a stream it compressed piece
 * by piece. Both compressors share one ISA-L stream setup.
 */
#include "support/zip_writer.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace gridpack::test_support {
namespace {

constexpr std::uint32_t kSaturated32 = 0xffffffff;
constexpr std::uint16_t kDosDate1980 = 0x0021;  // 1980-01-01, the earliest DOS date.

// Appends the low 16 bits, least significant byte first, whatever the host's byte order; put32 and
// put64 build on it, so 0x04034b50 becomes the bytes 50 4b 03 04. Higher bits are dropped.
void put16(std::string& out, std::uint64_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& out, std::uint64_t v) {
  put16(out, v & 0xffff);
  put16(out, (v >> 16) & 0xffff);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, v & 0xffffffff);
  put32(out, v >> 32);
}

// A raw deflate stream at level 1 (no flushes), working in `level_buffer`.
std::unique_ptr<isal_zstream> new_deflate_stream(std::vector<std::uint8_t>& level_buffer) {
  auto stream = std::make_unique<isal_zstream>();
  // Init resets the stream's settings, so it has to come before the ones made below; it leaves the
  // gzip flag at raw deflate.
  isal_deflate_init(stream.get());
  level_buffer.assign(ISAL_DEF_LVL1_DEFAULT, 0);
  stream->level = 1;
  // The stream only points into level_buffer, so the caller must keep the vector alive and
  // unresized for as long as the stream is used.
  stream->level_buf = level_buffer.data();
  stream->level_buf_size = static_cast<std::uint32_t>(level_buffer.size());
  stream->flush = NO_FLUSH;
  return stream;
}

}  // namespace

std::uint32_t zip_crc32(std::string_view content) {
  return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(content.data()),
                         content.size());
}

std::string deflate_raw(std::string_view content) {
  // The whole content is handed over at once, and avail_in has only 32 bits.
  if (content.size() > 0xffffffffu) throw std::length_error("deflate_raw: content too large");
  std::vector<std::uint8_t> level_buffer;
  const std::unique_ptr<isal_zstream> stream = new_deflate_stream(level_buffer);
  stream->end_of_stream = 1;
  stream->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(content.data()));
  stream->avail_in = static_cast<std::uint32_t>(content.size());

  std::string out;
  std::size_t used = 0;
  // Each round adds room for 64 KiB plus a quarter of the content, so 1,000,000 bytes get 315,536
  // at first. resize may move the string, hence next_out is set anew each time. Empty content goes
  // round too, since even an empty stream needs its final block.
  while (stream->internal_state.state != ZSTATE_END) {
    out.resize(used + 64 * 1024 + content.size() / 4);
    stream->next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
    stream->avail_out = static_cast<std::uint32_t>(out.size() - used);
    if (isal_deflate(stream.get()) != COMP_OK) throw std::runtime_error("deflate_raw: failed");
    used = out.size() - stream->avail_out;
  }
  out.resize(used);
  return out;
}

ZipMember repeated_member(std::string name, std::string_view head, std::string_view filler,
                          std::uint64_t count, std::string_view tail) {
  std::vector<std::uint8_t> level_buffer;
  const std::unique_ptr<isal_zstream> stream = new_deflate_stream(level_buffer);

  // The filler is fed in blocks of whole copies, about 1 MiB each.
  std::string block;
  // A 3-byte filler gives 349,525 copies, or 1,048,575 bytes; a filler above 1 MiB gives one copy.
  // The inner max keeps an empty filler from dividing by zero.
  const std::uint64_t copies_per_block = std::max<std::uint64_t>(1, (1u << 20) / std::max<std::size_t>(filler.size(), 1));
  for (std::uint64_t i = 0; i < std::min(count, copies_per_block); ++i) block += filler;

  std::string out;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  auto feed = [&](std::string_view piece, bool last) {
    // Carrying crc from piece to piece gives the same value as one run over the whole content.
    crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    size += piece.size();
    stream->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(piece.data()));
    stream->avail_in = static_cast<std::uint32_t>(piece.size());
    stream->end_of_stream = last ? 1 : 0;
    // The body runs at least once, so an empty tail still closes the stream. For the last piece,
    // used-up input is not enough to stop: compressed bytes can still wait inside the stream until
    // ZSTATE_END.
    do {
      const std::size_t used = out.size();
      out.resize(used + 64 * 1024);
      stream->next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
      stream->avail_out = 64 * 1024;
      if (isal_deflate(stream.get()) != COMP_OK) throw std::runtime_error("repeated_member: deflate failed");
      out.resize(out.size() - stream->avail_out);
    } while (stream->avail_in != 0 || (last && stream->internal_state.state != ZSTATE_END));
  };
  feed(head, false);
  for (std::uint64_t left = count; left > 0;) {
    const std::uint64_t copies = std::min(left, copies_per_block);
    feed(std::string_view(block).substr(0, copies * filler.size()), false);
    left -= copies;
  }
  feed(tail, true);

  ZipMember member(std::move(name), "");
  // The member's content is empty, so all three fields must be set; build_zip would otherwise
  // record the size and CRC-32 of an empty text.
  member.raw_data = std::move(out);
  member.crc32 = crc;
  member.uncompressed_size = size;
  return member;
}

std::string build_zip(const std::vector<ZipMember>& members, const ZipOptions& options,
                      ZipLayout* layout) {
  ZipLayout where;
  std::string out;
  const bool zip64 = options.zip64;
  const std::uint16_t version_needed = zip64 ? 45 : 20;

  // One member's values as recorded, kept so that the central directory repeats them even where
  // the local header holds zeros.
  struct Written {
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t compressed;
    std::uint64_t uncompressed;
  };
  std::vector<Written> written;

  for (const ZipMember& m : members) {
    std::string data;
    if (m.raw_data) {
      data = *m.raw_data;
    } else if (m.method == ZipMethod::deflate) {
      data = deflate_raw(m.content);
    } else {
      data = m.content;
    }
    Written w;
    w.flags = static_cast<std::uint16_t>(m.extra_flags | (m.data_descriptor ? 0x0008 : 0));
    // method_id changes only the number recorded; the data stays encoded as m.method chose.
    w.method = m.method_id.value_or(m.method == ZipMethod::deflate ? 8 : 0);
    w.crc = m.crc32.value_or(zip_crc32(m.content));
    w.compressed = data.size();
    w.uncompressed = m.uncompressed_size.value_or(m.content.size());
    written.push_back(w);

    const std::string& local_name = m.local_name ? *m.local_name : m.name;
    const bool sizes_later = m.data_descriptor;
    where.local_header_offsets.push_back(out.size());
    put32(out, 0x04034b50);
    put16(out, version_needed);
    put16(out, w.flags);
    put16(out, w.method);
    put16(out, 0);  // Time.
    put16(out, kDosDate1980);
    put32(out, sizes_later ? 0 : w.crc);
    // Saturated sizes send a reader to the Zip64 extra field. With a descriptor they stay
    // saturated, and the zeros go into that field instead.
    if (zip64) {
      put32(out, kSaturated32);
      put32(out, kSaturated32);
    } else {
      put32(out, sizes_later ? 0 : w.compressed);
      put32(out, sizes_later ? 0 : w.uncompressed);
    }
    put16(out, local_name.size());
    put16(out, zip64 ? 20 : 0);
    out += local_name;
    if (zip64) {
      put16(out, 0x0001);
      put16(out, 16);
      // The uncompressed size comes first here, the reverse of the header and the descriptor.
      put64(out, sizes_later ? 0 : w.uncompressed);
      put64(out, sizes_later ? 0 : w.compressed);
    }
    where.data_offsets.push_back(out.size());
    out += data;
    if (m.data_descriptor) {
      put32(out, 0x08074b50);
      put32(out, w.crc);
      if (zip64) {
        put64(out, w.compressed);
        put64(out, w.uncompressed);
      } else {
        put32(out, w.compressed);
        put32(out, w.uncompressed);
      }
    }
  }

  where.central_directory_offset = out.size();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    const Written& w = written[i];
    where.central_header_offsets.push_back(out.size());
    put32(out, 0x02014b50);
    put16(out, 0x0300 | version_needed);  // Made by: Unix.
    put16(out, version_needed);
    put16(out, w.flags);
    put16(out, w.method);
    put16(out, 0);
    put16(out, kDosDate1980);
    put32(out, w.crc);
    put32(out, zip64 ? kSaturated32 : w.compressed);
    put32(out, zip64 ? kSaturated32 : w.uncompressed);
    put16(out, m.name.size());
    // 4 bytes of tag and length, then two sizes and the local header's offset at 8 bytes each: 4 +
    // 24.
    put16(out, zip64 ? 28 : 0);
    put16(out, 0);  // Comment length.
    put16(out, 0);  // Disk.
    put16(out, 0);  // Internal attributes.
    put32(out, 0);  // External attributes.
    put32(out, zip64 ? kSaturated32 : where.local_header_offsets[i]);
    out += m.name;
    if (zip64) {
      put16(out, 0x0001);
      put16(out, 24);
      put64(out, w.uncompressed);
      put64(out, w.compressed);
      put64(out, where.local_header_offsets[i]);
    }
  }
  where.central_directory_size = out.size() - where.central_directory_offset;

  // entry_count alters only the recorded number: 5 given for two members still leaves two central
  // headers.
  const std::uint64_t count = options.entry_count.value_or(members.size());
  if (zip64) {
    where.zip64_end_offset = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);  // Size of the rest of this record.
    put16(out, 0x0300 | version_needed);
    put16(out, version_needed);
    put32(out, 0);  // This disk.
    put32(out, 0);  // Disk of the central directory.
    put64(out, count);
    put64(out, count);
    put64(out, where.central_directory_size);
    put64(out, where.central_directory_offset);
    // The Zip64 locator goes right before the end record, so that a reader which has found the end
    // record can step back to it and follow its offset to the Zip64 end record.
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, where.zip64_end_offset);
    put32(out, 1);  // Total disks.
  }
  where.end_record_offset = out.size();
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // Without Zip64 only the low 16 bits of the count are kept, so 65,537 is recorded as 1.
  put16(out, zip64 ? 0xffff : count & 0xffff);
  put16(out, zip64 ? 0xffff : count & 0xffff);
  put32(out, zip64 ? kSaturated32 : where.central_directory_size);
  put32(out, zip64 ? kSaturated32 : where.central_directory_offset);
  put16(out, options.comment.size());
  out += options.comment;

  // Filled in last, so a throw on the way leaves the caller's layout untouched.
  if (layout != nullptr) *layout = std::move(where);
  return out;
}

}  // namespace gridpack::test_support
