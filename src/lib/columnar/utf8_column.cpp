/*
 * Builds a nullable text column: bytes go into one buffer, then the row's end offset and validity
 * are recorded. Text past the byte limit is dropped and remembered in a flag, which finish() turns
 * into an error. Either way finish() leaves the builder empty and usable again.
 */
#include "columnar/utf8_column.hpp"

#include <utility>

#include "columnar/validity_bitmap.hpp"
#include "core/dcheck.hpp"

namespace gridpack {

void Utf8ColumnBuilder::reserve(std::size_t rows, std::size_t data_bytes) {
  column_.offsets_.reserve(column_.offsets_.size() + rows);
  column_.data_.reserve(column_.data_.size() + data_bytes);
}

void Utf8ColumnBuilder::mark_validity(bool valid) {
  gridpack::mark_validity(column_.validity_, length() - 1, valid);
}

void Utf8ColumnBuilder::append(std::string_view text) {
  auto& data = column_.data_;
  // Testing the size first keeps the subtraction from wrapping. With a limit of 10 and 8 bytes
  // held, a 3-byte text sets the flag, yet its row still gets an offset.
  if (!overflowed_ && data.size() <= max_data_bytes_ && text.size() <= max_data_bytes_ - data.size()) {
    data.append(text);
  } else {
    overflowed_ = true;
  }
  column_.offsets_.push_back(static_cast<std::int32_t>(data.size()));
  mark_validity(true);
}

void Utf8ColumnBuilder::append_null() {
  column_.offsets_.push_back(column_.offsets_.back());
  ++column_.null_count_;
  mark_validity(false);
}

void Utf8ColumnBuilder::reuse_storage(Utf8Column used) {
  GRIDPACK_DCHECK(length() == 0);
  used.offsets_.assign(1, 0);
  used.data_.clear();
  used.validity_.clear();
  used.null_count_ = 0;
  column_ = std::move(used);
}

Result<Utf8Column> Utf8ColumnBuilder::finish() {
  const bool overflowed = std::exchange(overflowed_, false);
  Utf8Column done = std::exchange(column_, Utf8Column());
  if (overflowed) return fail("Text column too large for 32-bit offsets");
  clear_validity_tail(done.validity_, done.length());
  return done;
}

}  // namespace gridpack
