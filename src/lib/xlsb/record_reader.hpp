// Splits a part of a binary workbook into its records.
//
// Every record starts with its type (one or two bytes, seven bits each, the
// high bit saying another byte follows) and its payload size (one to four
// bytes, the same way). The reader streams the part through a refilled
// buffer: a payload is held in memory only when the caller asks for it, and
// only up to a fixed bound, so a part of any size is read in bounded memory.
// A header or payload cut short by the end of the part is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/byte_source.hpp"
#include "core/error.hpp"

namespace gridpack::xlsb {

struct RecordHeader {
  std::uint32_t type = 0;
  std::uint32_t size = 0;  // Payload bytes that follow the header.
};

class RecordReader {
 public:
  // The largest payload read_payload accepts; larger records can only be
  // skipped. Cell records are far smaller.
  static constexpr std::uint32_t kMaxPayload = 16u << 20;

  explicit RecordReader(std::unique_ptr<ByteSource> source);

  RecordReader(RecordReader&&) noexcept = default;
  RecordReader& operator=(RecordReader&&) noexcept = default;

  // Reads the next record's header, skipping whatever is left of the current
  // record's payload. Returns false at the end of the part, which must fall
  // between records.
  Result<bool> next(RecordHeader& header);

  // The current record's payload, valid until the next call on this reader.
  // REQUIRES: next returned true and the payload was neither read nor skipped.
  Result<std::span<const std::uint8_t>> read_payload();

  // Reads the rest of the part without interpreting it, so that the
  // container's size and CRC checks run over every byte: a reader that stops
  // early would otherwise accept a damaged part.
  Status drain();

 private:
  // Makes at least `count` unread bytes available unless the part ends first;
  // returns how many are available.
  Result<std::size_t> fill(std::size_t count);
  Status skip_remaining();

  std::unique_ptr<ByteSource> source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;  // First unread byte in buffer_.
  std::size_t end_ = 0;    // One past the last buffered byte.
  std::uint32_t unread_payload_ = 0;  // Of the current record, not yet consumed.
  bool source_ended_ = false;
};

}  // namespace gridpack::xlsb
