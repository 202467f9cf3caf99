/*
 * Streams a part through one buffer and cuts it into records, taking over where the inline next
 * and read_payload find too few buffered bytes or a longer header. begin_ and end_ bound the
 * unread bytes, and unread_payload_ counts what must still be passed before the next header.
 * Refilling can move or reallocate the buffer, which ends the life of payload spans handed out
 * earlier.
 */
#include "xlsb/record_reader.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/compiler.hpp"

namespace gridpack::xlsb {
namespace {

GRIDPACK_COLD unexpected<Error> header_cut_short() {
  return fail("Record header cut short by the end of the part");
}

GRIDPACK_COLD unexpected<Error> record_cut_short() {
  return fail("Record cut short by the end of the part");
}

}  // namespace

RecordReader::RecordReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(kBufferSize) {}

Result<std::size_t> RecordReader::fill(std::size_t count) {
  if (end_ - begin_ >= count) return end_ - begin_;
  // The unread tail moves to the front once, and the source fills the rest.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // With the tail at offset 0, a buffer of `count` bytes is enough. It also keeps `space`
  // non-empty in the loop, so a read of 0 can only mean the end of the source.
  if (buffer_.size() < count) buffer_.resize(count);
  while (end_ < count && !source_ended_) {
    std::span<char> space(reinterpret_cast<char*>(buffer_.data()) + end_, buffer_.size() - end_);
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t got, source_->read(space));
    if (got == 0) source_ended_ = true;
    end_ += got;
  }
  return end_ - begin_;
}

Status RecordReader::skip_remaining() {
  // What is buffered is passed over in place; the rest is read and dropped
  // a buffer at a time.
  while (unread_payload_ > 0) {
    // Asking for a single byte, and only once the buffer is empty, keeps a huge payload from
    // growing it.
    if (begin_ == end_) {
      GRIDPACK_ASSIGN_OR_RETURN(const std::size_t available, fill(1));
      if (available == 0) return record_cut_short();
    }
    const std::size_t step = std::min<std::size_t>(unread_payload_, end_ - begin_);
    begin_ += step;
    unread_payload_ -= static_cast<std::uint32_t>(step);
  }
  return {};
}

Status RecordReader::drain() {
  begin_ = end_ = 0;
  unread_payload_ = 0;
  payload_pending_ = false;
  std::span<char> space(reinterpret_cast<char*>(buffer_.data()), buffer_.size());
  while (!source_ended_) {
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t n, source_->read(space));
    if (n == 0) source_ended_ = true;
  }
  return {};
}

Result<bool> RecordReader::next_from_refill(RecordHeader& header) {
  payload_pending_ = false;
  GRIDPACK_TRY(skip_remaining());
  // Near the end of the part fewer than a whole header's bytes remain.
  GRIDPACK_ASSIGN_OR_RETURN(const std::size_t available, fill(kMaxHeader));
  // Nothing left between records is the normal end; one to five bytes may still hold a whole short
  // record.
  if (available == 0) return false;
  const std::uint8_t* p = buffer_.data() + begin_;
  std::size_t used = 0;

  std::uint32_t type = 0;
  for (int i = 0;; ++i) {
    if (used == available) return header_cut_short();
    const std::uint8_t byte = p[used++];
    // Low seven bits come first: 0x9C 0x01 gives 0x1C + (1 << 7) = 156.
    type |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) break;
    if (i == 1) return fail("Record type longer than two bytes");
  }
  std::uint32_t size = 0;
  for (int i = 0;; ++i) {
    if (used == available) return header_cut_short();
    const std::uint8_t byte = p[used++];
    size |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) break;
    if (i == 3) return fail("Record size longer than four bytes");
  }
  // State changes only once the whole header has parsed.
  begin_ += used;
  header.type = type;
  header.size = size;
  unread_payload_ = size;
  payload_pending_ = true;
  return true;
}

Result<std::span<const std::uint8_t>> RecordReader::payload_from_refill() {
  const std::uint32_t size = unread_payload_;
  // Checked before fill, which would grow the buffer to whatever size the header declares, up to
  // 268,435,455 bytes.
  if (size > kMaxPayload) return fail("Record too large to read");
  GRIDPACK_ASSIGN_OR_RETURN(const std::size_t available, fill(size));
  if (available < size) return record_cut_short();
  std::span<const std::uint8_t> payload(buffer_.data() + begin_, size);
  begin_ += size;
  unread_payload_ = 0;
  return payload;
}

}  // namespace gridpack::xlsb
