// Read access to the parts of a zip archive (the container of .xlsx and
// .xlsb workbooks).
//
// The archive reads its central directory (Zip64 included) and its parts
// through a PositionedInput that the caller keeps alive, typically the input
// file, copying what it reads into buffers of its own. Parts are found by name
// without regard to letter case, with "\" read as "/" and a leading "/"
// ignored. A part is streamed through inflate (stored and deflate methods);
// its CRC-32 and size are checked when its end is reached, and a part that
// inflates past its declared size is an error. No part is ever inflated
// whole into memory unless read_part is asked for it with a size bound.
//
// An open archive never changes: its methods may be called from several
// threads at once, each stream being read by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "core/positioned_input.hpp"

namespace gridpack {

struct ZipEntry {
  std::string name;                 // As stored in the central directory.
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;         // 0 stored, 8 deflate.
  std::uint16_t flags = 0;
};

class ZipArchive {
 public:
  // Reads the central directory of the archive that `input` holds. `input`
  // must outlive the archive and every stream opened from it; an error it
  // reports passes through unchanged.
  static Result<ZipArchive> open(const PositionedInput& input);

  // The same over bytes in memory, which must outlive the archive and every
  // stream opened from it.
  static Result<ZipArchive> open(std::string_view bytes);

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // The entry whose normalised name equals `part_name`'s (the last such
  // entry when the archive repeats a name), or nullptr.
  const ZipEntry* find(std::string_view part_name) const;

  // Streams the part's uncompressed bytes. The stream's read returns 0 only
  // after the CRC-32 and size have been verified.
  Result<std::unique_ptr<ByteSource>> open_part(std::string_view part_name) const;

  // The same stream, but a part of kReadAheadMinSize uncompressed bytes or
  // more is inflated on a helper thread, ahead of the reader, into a small
  // fixed ring (zip/read_ahead_source.hpp). For the large parts read from
  // start to end: a sheet, the shared strings. Fails as open_part does, or
  // with a fatal error when the thread cannot be started.
  Result<std::unique_ptr<ByteSource>> open_part_read_ahead(std::string_view part_name) const;

  // Below this size a part is inflated on the reader's thread: it takes
  // about a millisecond to inflate, so there is less to overlap than a
  // thread and a ring of buffers cost, and it fits in the ring anyway.
  static constexpr std::uint64_t kReadAheadMinSize = std::uint64_t{1} << 20;

  // The whole part, for small parts (workbook, relationships, styles).
  // Fails when the part is missing or its content exceeds `max_bytes`.
  Result<std::string> read_part(std::string_view part_name, std::uint64_t max_bytes) const;

 private:
  // The input, and the memory one that open(bytes) made, which lives as
  // long as any copy of the archive.
  const PositionedInput* input_ = nullptr;
  std::shared_ptr<const MemoryInput> memory_input_;
  std::vector<ZipEntry> entries_;
  // Normalised name to index in entries_; the last entry of a name wins.
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace gridpack
