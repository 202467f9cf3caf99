// A test-only zip writer: builds a whole archive in memory from (name,
// content) pairs, so that tests can make the .xlsx / .xlsb packages they
// read without committing binary fixtures.
//
// Each member is stored or deflated (deflate is the default, as in real
// workbooks). Optional fields of ZipMember and ZipOptions write a chosen
// wrong value in place of the true one, to build damaged archives; for any
// other damage, edit the returned bytes, using ZipLayout to find the records.
//
// Usage:
//
//   #include "support/zip_writer.hpp"
//   using gridpack::test_support::build_zip;
//
//   const std::string xlsx = build_zip({
//       {"[Content_Types].xml", content_types},
//       {"xl/workbook.xml", workbook_xml},
//       {"xl/worksheets/sheet1.xml", sheet_xml, gridpack::test_support::ZipMethod::stored},
//   });
//   auto archive = gridpack::ZipArchive::open(xlsx);
//
//   // A member whose recorded CRC-32 is wrong:
//   gridpack::test_support::ZipMember bad{"a.xml", "<a/>"};
//   bad.crc32 = 0x12345678;
//   const std::string damaged = build_zip({bad});
//
// Link the target gridpack_test_support.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridpack::test_support {

enum class ZipMethod { stored, deflate };

struct ZipMember {
  ZipMember(std::string name, std::string content, ZipMethod method = ZipMethod::deflate)
      : name(std::move(name)), content(std::move(content)), method(method) {}

  std::string name;
  std::string content;
  ZipMethod method = ZipMethod::deflate;

  // Damage hooks: when set, written in place of the true value.
  std::optional<std::uint32_t> crc32;              // Central and local headers.
  std::optional<std::uint64_t> uncompressed_size;  // Central and local headers.
  std::optional<std::uint16_t> method_id;          // The method number written.
  std::optional<std::string> local_name;           // The name in the local header only.
  std::optional<std::string> raw_data;  // The data written, instead of the encoded content;
                                        // the compressed size is its length.
  std::uint16_t extra_flags = 0;        // ORed into the flags, e.g. 1 = encrypted.

  // Writes the sizes and CRC-32 after the data (flag bit 3) with zeros in
  // the local header, as streaming writers do.
  bool data_descriptor = false;
};

// Set the fields by name: ZipOptions options; options.zip64 = true;
struct ZipOptions {
  // Writes Zip64 records: the 32-bit sizes and offsets saturated, the real
  // values in Zip64 extra fields, and a Zip64 end record with its locator.
  bool zip64 = false;
  std::optional<std::uint64_t> entry_count;  // Damage hook: the count recorded.
  std::string comment;                       // The archive comment.
};

// Where build_zip put each record, for tests that edit the bytes.
struct ZipLayout {
  std::vector<std::uint64_t> local_header_offsets;  // One per member.
  std::vector<std::uint64_t> data_offsets;          // One per member.
  std::vector<std::uint64_t> central_header_offsets;  // One per member.
  std::uint64_t central_directory_offset = 0;
  std::uint64_t central_directory_size = 0;
  std::uint64_t zip64_end_offset = 0;  // 0 when not written.
  std::uint64_t end_record_offset = 0;
};

// The archive holding `members` in order; `layout`, when given, receives the
// record positions.
std::string build_zip(const std::vector<ZipMember>& members, const ZipOptions& options = {},
                      ZipLayout* layout = nullptr);

// Raw deflate data (no zlib or gzip wrapper) of `content`.
std::string deflate_raw(std::string_view content);

// The CRC-32 that zip records for `content`.
std::uint32_t zip_crc32(std::string_view content);

// A deflated member whose content is `head`, then `filler` `count` times,
// then `tail`, compressed as it is generated: a content of gigabytes of one
// repeated run costs a few megabytes and never exists whole in memory.
ZipMember repeated_member(std::string name, std::string_view head, std::string_view filler,
                          std::uint64_t count, std::string_view tail);

}  // namespace gridpack::test_support
