#include "xlsb/record_reader.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gridpack::xlsb {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

RecordReader::RecordReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(kBufferSize) {}

Result<std::size_t> RecordReader::fill(std::size_t count) {
  if (end_ - begin_ >= count) return end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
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
  while (unread_payload_ > 0) {
    if (begin_ == end_) {
      GRIDPACK_ASSIGN_OR_RETURN(const std::size_t available, fill(1));
      if (available == 0) return fail("Record cut short by the end of the part");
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
  char chunk[16384];
  while (!source_ended_) {
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t n, source_->read(chunk));
    if (n == 0) source_ended_ = true;
  }
  return {};
}

Result<bool> RecordReader::next(RecordHeader& header) {
  GRIDPACK_TRY(skip_remaining());
  // A header is at most six bytes; near the end of the part fewer remain.
  GRIDPACK_ASSIGN_OR_RETURN(const std::size_t available, fill(6));
  if (available == 0) return false;
  const std::uint8_t* p = buffer_.data() + begin_;
  std::size_t used = 0;

  std::uint32_t type = 0;
  for (int i = 0;; ++i) {
    if (used == available) return fail("Record header cut short by the end of the part");
    const std::uint8_t byte = p[used++];
    type |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) break;
    if (i == 1) return fail("Record type longer than two bytes");
  }
  std::uint32_t size = 0;
  for (int i = 0;; ++i) {
    if (used == available) return fail("Record header cut short by the end of the part");
    const std::uint8_t byte = p[used++];
    size |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) break;
    if (i == 3) return fail("Record size longer than four bytes");
  }
  begin_ += used;
  header.type = type;
  header.size = size;
  unread_payload_ = size;
  return true;
}

Result<std::span<const std::uint8_t>> RecordReader::read_payload() {
  const std::uint32_t size = unread_payload_;
  if (size > kMaxPayload) return fail("Record too large to read");
  GRIDPACK_ASSIGN_OR_RETURN(const std::size_t available, fill(size));
  if (available < size) return fail("Record cut short by the end of the part");
  std::span<const std::uint8_t> payload(buffer_.data() + begin_, size);
  begin_ += size;
  unread_payload_ = 0;
  return payload;
}

}  // namespace gridpack::xlsb
