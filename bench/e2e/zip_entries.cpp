/*
 * Lists a zip archive's parts by finding the end record from the back of the file, then following
 * the central directory it points to. Sizes and checksums come from the directory, while each
 * local header is used only to locate the part's data. Nothing is inflated or copied except the
 * names.
 */
#include "e2e/zip_entries.hpp"

#include <cstring>

namespace gridpack::bench {
namespace {

// Does no bounds check; callers make sure that four bytes exist at the offset.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}

}  // namespace

Result<std::vector<ZipEntry>> read_zip_entries(std::string_view archive) {
  if (archive.size() < 22) return fail("not a zip archive (too short)");
  // The end record is last, followed only by a comment of at most 64 KiB.
  std::size_t end = archive.size() - 22;
  // With no comment the first probe matches; a 10-byte comment takes ten steps back.
  while (le32(archive, end) != 0x06054b50) {
    if (end == 0 || archive.size() - end > 22 + 65535) return fail("no end of central directory");
    --end;
  }
  const unsigned count = le16(archive, end + 10);
  std::size_t at = le32(archive, end + 16);
  // These all-ones values are zip64's markers that the real number is kept elsewhere.
  if (count == 0xffff || at == 0xffffffff) return fail("zip64 archives are not read");
  std::vector<ZipEntry> entries;
  for (unsigned i = 0; i < count; ++i) {
    if (at + 46 > archive.size() || le32(archive, at) != 0x02014b50) return fail("bad central directory");
    ZipEntry entry;
    entry.method = le16(archive, at + 10);
    entry.crc32 = le32(archive, at + 16);
    const std::uint32_t compressed = le32(archive, at + 20);
    entry.uncompressed_size = le32(archive, at + 24);
    const std::size_t name_length = le16(archive, at + 28);
    const std::size_t extra = le16(archive, at + 30);
    const std::size_t comment = le16(archive, at + 32);
    const std::size_t local = le32(archive, at + 42);
    if (compressed == 0xffffffff || entry.uncompressed_size == 0xffffffff) {
      return fail("zip64 archives are not read");
    }
    if (at + 46 + name_length > archive.size()) return fail("bad central directory");
    entry.name = std::string(archive.substr(at + 46, name_length));
    if (local + 30 > archive.size() || le32(archive, local) != 0x04034b50) {
      return fail("bad local header of " + entry.name);
    }
    // The local header has its own name and extra lengths, and its extra field may differ in size
    // from the directory's, so the directory's lengths cannot be used here.
    const std::size_t data = local + 30 + le16(archive, local + 26) + le16(archive, local + 28);
    // Testing the start first keeps the subtraction from wrapping.
    if (data > archive.size() || compressed > archive.size() - data) {
      return fail(entry.name + " runs past the end of the archive");
    }
    entry.data = archive.substr(data, compressed);
    entries.push_back(std::move(entry));
    at += 46 + name_length + extra + comment;
  }
  return entries;
}

}  // namespace gridpack::bench
