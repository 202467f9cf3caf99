#include "zip/zip_archive.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "zip/part_stream.hpp"
#include "zip/read_ahead_source.hpp"
#include "zip/zip_format.hpp"

namespace gridpack {
namespace {

using namespace zip_format;

constexpr std::uint32_t kZip64Marker32 = 0xffffffff;

// The form in which names are compared: ASCII letters folded to lower case,
// "\" read as "/" (some writers use Windows separators), one leading "/"
// dropped (relationship targets are often absolute).
std::string normalise_part_name(std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  std::string out(name);
  for (char& c : out) {
    c = c == '\\' ? '/' : to_lower_ascii(c);
  }
  return out;
}

// Where the central directory lies and how many entries it claims.
struct DirectoryLocation {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entry_count = 0;
  std::uint64_t limit = 0;  // The directory must end at or before this offset.
};

// Why a file holds no end record, from its first bytes (`head`, up to
// kHeadSize of them) and its size. An archive cut short loses its end
// record first, since that comes last: a file that begins as an archive
// does (with a local header) but has no end record is reported as cut
// short rather than as not an archive, however long it is.
constexpr std::size_t kHeadSize = 8;
gridpack::unexpected<Error> no_end_record(std::string_view head, std::uint64_t file_size) {
  if (file_size == 0) return fail("Not a zip archive: the file is empty");
  // What such a file most often is instead: a compound document, the
  // container of password-protected workbooks and of legacy .xls ones.
  if (head.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", kHeadSize))) {
    return fail(
        "Not a zip archive: the file is a compound document (a password-protected workbook, or a "
        "legacy .xls one), which is not read");
  }
  if (head.size() >= 4 && load_u32(head, 0) == kLocalHeaderSignature) {
    return fail(fmt::format(
        "Zip archive cut short: it begins as an archive but ends after {} bytes without its "
        "central directory",
        file_size));
  }
  if (file_size < kEndOfCentralDirectorySize) return fail("Not a zip archive: the file is too short");
  return fail("Not a zip archive: no end of central directory record");
}

// The end of central directory record is the last record of the archive,
// followed only by its comment (at most 64 KiB), so it is searched for
// backwards from the end over that window alone (`tail`, the file's last
// bytes). The comment may itself hold bytes that look like a record; the
// record whose comment ends exactly at the end of the file is preferred,
// then one whose comment fits before the end (bytes appended after the
// archive), then any (a file cut short inside its comment is still
// readable). Returns its offset in `tail`, or nullopt when there is none.
std::optional<std::size_t> find_end_record(std::string_view tail) {
  if (tail.size() < kEndOfCentralDirectorySize) return std::nullopt;
  const std::size_t last = tail.size() - kEndOfCentralDirectorySize;
  const std::size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
  std::optional<std::size_t> comment_fits;
  std::optional<std::size_t> any;
  for (std::size_t pos = last + 1; pos-- > first;) {
    if (load_u32(tail, pos) != kEndOfCentralDirectorySignature) continue;
    const std::size_t comment_length = load_u16(tail, pos + 20);
    if (comment_length == last - pos) return pos;
    if (comment_length < last - pos && !comment_fits) comment_fits = pos;
    if (!any) any = pos;
  }
  if (comment_fits) return *comment_fits;
  return any;
}

// The bytes from `offset` to `offset + size`, read into memory.
Result<std::string> read_span(const PositionedInput& input, std::uint64_t offset, std::uint64_t size) {
  std::string out(static_cast<std::size_t>(size), '\0');
  GRIDPACK_TRY(input.read_at(offset, out));
  return out;
}

// Only the end of the file is read to find the end record: the record, the
// longest comment after it, and the Zip64 locator right before it.
constexpr std::size_t kTailSize = kEndOfCentralDirectorySize + kMaxCommentLength + kZip64LocatorSize;

Result<DirectoryLocation> locate_directory(const PositionedInput& input) {
  const std::uint64_t file_size = input.size();
  const std::uint64_t tail_start = file_size > kTailSize ? file_size - kTailSize : 0;
  GRIDPACK_ASSIGN_OR_RETURN(const std::string tail, read_span(input, tail_start, file_size - tail_start));
  const std::optional<std::size_t> found = find_end_record(tail);
  if (!found) {
    // The tail is the whole file when the file is short.
    std::string head = tail.substr(0, kHeadSize);
    if (tail_start != 0) {
      GRIDPACK_ASSIGN_OR_RETURN(head, read_span(input, 0, kHeadSize));
    }
    return no_end_record(head, file_size);
  }
  const std::size_t end_in_tail = *found;
  const std::uint64_t end_pos = tail_start + end_in_tail;
  DirectoryLocation loc;
  loc.entry_count = load_u16(tail, end_in_tail + 10);
  loc.size = load_u32(tail, end_in_tail + 12);
  loc.offset = load_u32(tail, end_in_tail + 16);
  loc.limit = end_pos;

  // A Zip64 locator sits right before the end record; when present, the
  // Zip64 end record it points to holds the true counts and offsets. The
  // tail holds the locator whenever the file does: the tail starts at least
  // a locator's size before any end record found in it, or at offset 0.
  if (end_in_tail >= kZip64LocatorSize &&
      load_u32(tail, end_in_tail - kZip64LocatorSize) == kZip64LocatorSignature) {
    const std::uint64_t locator = end_pos - kZip64LocatorSize;
    const std::uint64_t record = load_u64(tail, end_in_tail - kZip64LocatorSize + 8);
    if (!fits(record, kZip64EndMinimumSize, locator)) {
      return fail("Corrupt zip archive: the Zip64 end of central directory record is missing");
    }
    GRIDPACK_ASSIGN_OR_RETURN(const std::string zip64_end, read_span(input, record, kZip64EndMinimumSize));
    if (load_u32(zip64_end, 0) != kZip64EndSignature) {
      return fail("Corrupt zip archive: the Zip64 end of central directory record is missing");
    }
    loc.entry_count = load_u64(zip64_end, 32);
    loc.size = load_u64(zip64_end, 40);
    loc.offset = load_u64(zip64_end, 48);
    loc.limit = record;
  }

  if (!fits(loc.offset, loc.size, loc.limit)) {
    return fail(fmt::format(
        "Corrupt zip archive: the central directory ({} bytes at offset {}) lies outside the file",
        loc.size, loc.offset));
  }
  // Checked before anything is reserved for the entries.
  if (loc.entry_count > loc.size / kCentralHeaderSize) {
    return fail(fmt::format(
        "Corrupt zip archive: {} entries claimed but the central directory holds at most {}",
        loc.entry_count, loc.size / kCentralHeaderSize));
  }
  return loc;
}

// Replaces the 32-bit fields saturated at 0xffffffff with their values from
// the Zip64 extra field, which lists only those fields, in this order.
Status apply_zip64_extra(std::string_view extra, std::uint32_t uncompressed32,
                         std::uint32_t compressed32, std::uint32_t offset32, ZipEntry& entry) {
  const bool need_uncompressed = uncompressed32 == kZip64Marker32;
  const bool need_compressed = compressed32 == kZip64Marker32;
  const bool need_offset = offset32 == kZip64Marker32;
  if (!need_uncompressed && !need_compressed && !need_offset) return {};

  std::size_t pos = 0;
  while (extra.size() - pos >= 4) {
    const std::uint16_t id = load_u16(extra, pos);
    const std::size_t length = load_u16(extra, pos + 2);
    pos += 4;
    if (length > extra.size() - pos) break;
    if (id == kZip64ExtraId) {
      const std::string_view field = extra.substr(pos, length);
      std::size_t at = 0;
      auto take = [&](std::uint64_t& value) -> bool {
        if (field.size() - at < 8) return false;
        value = load_u64(field, at);
        at += 8;
        return true;
      };
      if ((need_uncompressed && !take(entry.uncompressed_size)) ||
          (need_compressed && !take(entry.compressed_size)) ||
          (need_offset && !take(entry.local_header_offset))) {
        return fail(fmt::format("Corrupt zip archive: the Zip64 extra field of '{}' is too short",
                                entry.name));
      }
      return {};
    }
    pos += length;
  }
  return fail(
      fmt::format("Corrupt zip archive: entry '{}' lacks its Zip64 extra field", entry.name));
}

}  // namespace

Result<ZipArchive> ZipArchive::open(std::string_view bytes) {
  auto memory = std::make_shared<const MemoryInput>(bytes);
  GRIDPACK_ASSIGN_OR_RETURN(ZipArchive archive, open(*memory));
  archive.memory_input_ = std::move(memory);
  return archive;
}

Result<ZipArchive> ZipArchive::open(const PositionedInput& input) {
  GRIDPACK_ASSIGN_OR_RETURN(const DirectoryLocation loc, locate_directory(input));

  ZipArchive archive;
  archive.input_ = &input;
  archive.entries_.reserve(static_cast<std::size_t>(loc.entry_count));
  archive.index_.reserve(static_cast<std::size_t>(loc.entry_count));

  // Whole in memory while the entries are read from it: it lies inside the
  // file, and takes some 50 bytes per part.
  GRIDPACK_ASSIGN_OR_RETURN(const std::string directory, read_span(input, loc.offset, loc.size));
  std::size_t pos = 0;
  // Entries past the claimed count are read too while the directory's bytes
  // go on with them: writers that exceed the 16-bit count without Zip64
  // records store it wrapped around.
  const auto more_entries_follow = [&] {
    return fits(pos, kCentralHeaderSize, directory.size()) &&
           load_u32(directory, pos) == kCentralHeaderSignature;
  };
  for (std::uint64_t i = 0; i < loc.entry_count || more_entries_follow(); ++i) {
    if (!fits(pos, kCentralHeaderSize, directory.size()) ||
        load_u32(directory, pos) != kCentralHeaderSignature) {
      return fail(fmt::format("Corrupt zip archive: central directory entry {} is damaged", i));
    }
    const std::size_t name_length = load_u16(directory, pos + 28);
    const std::size_t extra_length = load_u16(directory, pos + 30);
    const std::size_t comment_length = load_u16(directory, pos + 32);
    const std::size_t variable_start = pos + kCentralHeaderSize;
    if (!fits(variable_start, name_length + extra_length + comment_length, directory.size())) {
      return fail(fmt::format("Corrupt zip archive: central directory entry {} is truncated", i));
    }

    ZipEntry entry;
    entry.flags = load_u16(directory, pos + 8);
    entry.method = load_u16(directory, pos + 10);
    entry.crc32 = load_u32(directory, pos + 16);
    const std::uint32_t compressed32 = load_u32(directory, pos + 20);
    const std::uint32_t uncompressed32 = load_u32(directory, pos + 24);
    const std::uint32_t offset32 = load_u32(directory, pos + 42);
    entry.compressed_size = compressed32;
    entry.uncompressed_size = uncompressed32;
    entry.local_header_offset = offset32;
    entry.name = std::string(directory.substr(variable_start, name_length));
    GRIDPACK_TRY(apply_zip64_extra(directory.substr(variable_start + name_length, extra_length),
                                   uncompressed32, compressed32, offset32, entry));

    // A later entry of the same name replaces an earlier one, as when an
    // archive has been updated by appending.
    archive.index_.insert_or_assign(normalise_part_name(entry.name), archive.entries_.size());
    archive.entries_.push_back(std::move(entry));
    pos = variable_start + name_length + extra_length + comment_length;
  }
  return archive;
}

const ZipEntry* ZipArchive::find(std::string_view part_name) const {
  const auto it = index_.find(normalise_part_name(part_name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

Result<std::unique_ptr<ByteSource>> ZipArchive::open_part(std::string_view part_name) const {
  const ZipEntry* entry = find(part_name);
  if (entry == nullptr) return fail(fmt::format("Missing zip part '{}'", part_name));
  const std::string& name = entry->name;

  if ((entry->flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) {
    return fail(fmt::format("Zip part '{}' is encrypted", name));
  }
  if (entry->method != kMethodStored && entry->method != kMethodDeflate) {
    return fail(fmt::format("Zip part '{}' uses unsupported compression method {}", name,
                            entry->method));
  }
  if (entry->method == kMethodStored && entry->compressed_size != entry->uncompressed_size) {
    return fail(fmt::format("Corrupt zip part '{}': stored with differing sizes {} and {}", name,
                            entry->compressed_size, entry->uncompressed_size));
  }

  // The local header repeats the name and may carry a different extra field;
  // its own lengths say where the data starts. Its sizes are ignored: with a
  // data descriptor (flag bit 3) they are zero, and the directory's are the
  // ones that count.
  const std::uint64_t header = entry->local_header_offset;
  const std::uint64_t file_size = input_->size();
  if (!fits(header, kLocalHeaderSize, file_size)) {
    return fail(fmt::format("Corrupt zip part '{}': no local header at offset {}", name, header));
  }
  GRIDPACK_ASSIGN_OR_RETURN(const std::string fixed, read_span(*input_, header, kLocalHeaderSize));
  if (load_u32(fixed, 0) != kLocalHeaderSignature) {
    return fail(fmt::format("Corrupt zip part '{}': no local header at offset {}", name, header));
  }
  const std::size_t name_length = load_u16(fixed, 26);
  const std::size_t extra_length = load_u16(fixed, 28);
  const std::uint64_t data_start = header + kLocalHeaderSize + name_length + extra_length;
  if (!fits(header + kLocalHeaderSize, name_length, file_size)) {
    return fail(fmt::format("Corrupt zip part '{}': its local header names another part", name));
  }
  GRIDPACK_ASSIGN_OR_RETURN(const std::string local_name,
                            read_span(*input_, header + kLocalHeaderSize, name_length));
  if (normalise_part_name(local_name) != normalise_part_name(name)) {
    return fail(fmt::format("Corrupt zip part '{}': its local header names another part", name));
  }
  if (!fits(data_start, entry->compressed_size, file_size)) {
    return fail(fmt::format("Corrupt zip part '{}': its data runs past the end of the file", name));
  }
  return make_part_stream(*input_, data_start, *entry);
}

Result<std::unique_ptr<ByteSource>> ZipArchive::open_part_read_ahead(std::string_view part_name) const {
  GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> stream, open_part(part_name));
  // open_part has found the entry, so find cannot fail here.
  if (find(part_name)->uncompressed_size < kReadAheadMinSize) return stream;
  return read_ahead(std::move(stream));
}

Result<std::string> ZipArchive::read_part(std::string_view part_name,
                                          std::uint64_t max_bytes) const {
  const ZipEntry* entry = find(part_name);
  if (entry == nullptr) return fail(fmt::format("Missing zip part '{}'", part_name));
  if (entry->uncompressed_size > max_bytes) {
    return fail(fmt::format("Zip part '{}' is too large: {} bytes, at most {} allowed",
                            entry->name, entry->uncompressed_size, max_bytes));
  }
  GRIDPACK_ASSIGN_OR_RETURN(const std::unique_ptr<ByteSource> stream, open_part(part_name));

  // The stream never yields more than the declared size, so the string
  // never grows past the bound checked above.
  std::string out(static_cast<std::size_t>(entry->uncompressed_size), '\0');
  std::size_t filled = 0;
  for (;;) {
    char end_probe[1];
    const std::span<char> into = filled < out.size()
                                     ? std::span<char>(out.data() + filled, out.size() - filled)
                                     : std::span<char>(end_probe);
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t n, stream->read(into));
    if (n == 0) break;
    filled += n;
  }
  out.resize(filled);
  return out;
}

}  // namespace gridpack
