// Splits a part of a binary workbook into its records.
//
// Every record starts with its type (one or two bytes, seven bits each, the
// high bit saying another byte follows) and its payload size (one to four
// bytes, the same way). The reader streams the part through a refilled
// buffer and parses headers and payloads where they lie in it: bytes move
// only when a record straddles the end of the buffer, which is then
// compacted once and refilled. A payload is held in memory only when the
// caller asks for it, and only up to a fixed bound, so a part of any size is
// read in bounded memory. A header or payload cut short by the end of the
// part is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/byte_source.hpp"
#include "core/dcheck.hpp"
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
  // The buffer the part streams through; it grows only for a payload that
  // does not fit, up to kMaxPayload.
  static constexpr std::size_t kBufferSize = 256 * 1024;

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

  // The stream the records come from, for what it says of its progress.
  const ByteSource& source() const { return *source_; }

 private:
  // A header is at most two type bytes and four size bytes.
  static constexpr std::size_t kMaxHeader = 6;

  // The general cases of next and read_payload: a record near the end of the
  // buffer or of the part, a payload left to skip past the buffered bytes,
  // a header that is damaged.
  Result<bool> next_from_refill(RecordHeader& header);
  Result<std::span<const std::uint8_t>> payload_from_refill();
  // Makes at least `count` unread bytes available unless the part ends first;
  // returns how many are available.
  Result<std::size_t> fill(std::size_t count);
  Status skip_remaining();

  std::unique_ptr<ByteSource> source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;  // First unread byte in buffer_.
  std::size_t end_ = 0;    // One past the last buffered byte.
  std::uint32_t unread_payload_ = 0;  // Of the current record, not yet consumed.
  bool payload_pending_ = false;      // next returned a record whose payload is untouched.
  bool source_ended_ = false;
};

// The common record, a one-byte type and a one-byte size whole in the
// buffer after the rest of the current payload, is parsed here in place;
// everything else goes the general way.
inline Result<bool> RecordReader::next(RecordHeader& header) {
  const std::size_t after_payload = begin_ + unread_payload_;
  if (end_ >= after_payload + 2) {
    const std::uint8_t type = buffer_[after_payload];
    const std::uint8_t size = buffer_[after_payload + 1];
    if ((type | size) < 0x80) {
      header.type = type;
      header.size = size;
      begin_ = after_payload + 2;
      unread_payload_ = size;
      payload_pending_ = true;
      return true;
    }
  }
  return next_from_refill(header);
}

inline Result<std::span<const std::uint8_t>> RecordReader::read_payload() {
  GRIDPACK_DCHECK(payload_pending_);
  payload_pending_ = false;
  const std::uint32_t size = unread_payload_;
  // The buffer never exceeds kMaxPayload, so a payload found whole in it is
  // within the bound.
  if (end_ - begin_ < size) return payload_from_refill();
  std::span<const std::uint8_t> payload(buffer_.data() + begin_, size);
  begin_ += size;
  unread_payload_ = 0;
  return payload;
}

}  // namespace gridpack::xlsb
