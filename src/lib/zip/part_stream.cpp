#include "zip/part_stream.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/dcheck.hpp"
#include "zip/raw_inflate.hpp"
#include "zip/zip_format.hpp"

namespace gridpack {
namespace {

// Inflate counts its buffers in 32 bits; larger spans are fed in slices.
constexpr std::size_t kMaxSlice = RawInflate::kMaxFeed;

// Compressed input is read from the file in pieces of at most this size,
// each into one buffer that inflate consumes before the next is read (its
// back-references point into the output, never into the input). Large
// enough that the reads cost little next to inflating what they hold.
constexpr std::size_t kInputBufferSize = std::size_t{256} << 10;

// The accounting common to every method: the size bound, the running CRC-32
// and the final checks. A subclass only produces bytes.
class PartStream : public ByteSource {
 public:
  explicit PartStream(const ZipEntry& entry)
      : name_(entry.name),
        declared_size_(entry.uncompressed_size),
        stored_size_(entry.compressed_size),
        expected_crc_(entry.crc32) {}

  Result<std::size_t> read(std::span<char> buffer) final {
    if (error_) return gridpack::unexpected(*error_);
    if (finished_) return 0;
    if (buffer.empty()) return stop("read was given an empty buffer");

    if (produced_ == declared_size_) {
      if (auto ended = check_end(); !ended) return failed(std::move(ended).error());
      if (crc_ != expected_crc_) {
        return stop(fmt::format("CRC-32 mismatch (stored {:08x}, computed {:08x})", expected_crc_,
                                crc_));
      }
      finished_ = true;
      consumed_.store(stored_consumed(), std::memory_order_relaxed);
      return 0;
    }

    // Never ask for more than the entry declares: a part that would inflate
    // further is caught by check_end before any of the excess is delivered.
    const std::uint64_t remaining = declared_size_ - produced_;
    const std::size_t limit =
        static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), remaining, kMaxSlice}));
    auto produced = produce(buffer.first(limit));
    if (!produced) return failed(std::move(produced).error());

    const std::size_t n = *produced;
    crc_ = crc32_update(crc_, buffer.first(n));
    produced_ += n;
    // Once per read, never per byte: another thread may be watching.
    consumed_.store(stored_consumed(), std::memory_order_relaxed);
    return n;
  }

  // The declared size bounds what read delivers, so it is a safe reservation.
  std::uint64_t size_hint() const final { return declared_size_; }

  PartProgress part_progress() const final {
    return {consumed_.load(std::memory_order_relaxed), stored_size_};
  }

 protected:
  // Writes between 1 and out.size() bytes of the part into `out`, or fails.
  virtual Result<std::size_t> produce(std::span<char> out) = 0;

  // Called once every declared byte has been produced: fails unless the
  // compressed data ends here too.
  virtual Status check_end() = 0;

  // How many of the entry's stored bytes the bytes produced so far used up.
  virtual std::uint64_t stored_consumed() const = 0;

  std::uint64_t produced() const { return produced_; }
  std::uint64_t declared_size() const { return declared_size_; }

  // Reads compressed data from the input: its error is the input's, not
  // the part's, and is reported as it is.
  Status read_input(const PositionedInput& input, std::uint64_t offset, std::span<char> out) {
    Status read = input.read_at(offset, out);
    if (!read) input_failed_ = true;
    return read;
  }

 private:
  // An error of the input as it is; any other as the part's corruption.
  gridpack::unexpected<Error> failed(Error error) {
    if (input_failed_) return stop(std::move(error));
    return stop(error.message());
  }
  gridpack::unexpected<Error> stop(const std::string& what) {
    return stop(Error(fmt::format("Corrupt zip part '{}': {}", name_, what)));
  }
  gridpack::unexpected<Error> stop(Error error) {
    error_ = std::move(error);
    return gridpack::unexpected(*error_);
  }

  std::string name_;
  std::uint64_t declared_size_;
  std::uint64_t stored_size_;  // The entry's compressed size.
  std::uint32_t expected_crc_;
  std::uint64_t produced_ = 0;
  std::atomic<std::uint64_t> consumed_{0};  // stored_consumed() after the last read.
  std::uint32_t crc_ = 0;
  bool finished_ = false;
  bool input_failed_ = false;  // The error came from reading the input.
  std::optional<Error> error_;  // Set once; every later read repeats it.
};

class StoredPartStream final : public PartStream {
 public:
  StoredPartStream(const PositionedInput& input, std::uint64_t data_offset, const ZipEntry& entry)
      : PartStream(entry), input_(&input), data_offset_(data_offset) {}

 protected:
  Result<std::size_t> produce(std::span<char> out) override {
    // The base class bounds `out` by the declared size, which equals the
    // stored data's length: the bytes go straight into the reader's buffer.
    GRIDPACK_TRY(read_input(*input_, data_offset_ + produced(), out));
    return out.size();
  }

  Status check_end() override { return {}; }

  std::uint64_t stored_consumed() const override { return produced(); }

 private:
  const PositionedInput* input_;
  std::uint64_t data_offset_;
};

class DeflatePartStream final : public PartStream {
 public:
  DeflatePartStream(const PositionedInput& input, std::uint64_t data_offset, const ZipEntry& entry)
      : PartStream(entry),
        input_(&input),
        data_offset_(data_offset),
        data_size_(entry.compressed_size),
        buffer_(std::min<std::uint64_t>(data_size_, kInputBufferSize)) {}

 protected:
  Result<std::size_t> produce(std::span<char> out) override {
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t n, inflate_some(out));
    if (n == 0) {
      return fail(fmt::format("deflate data ends after {} of {} declared bytes", produced(),
                              declared_size()));
    }
    return n;
  }

  Status check_end() override {
    // A zero-length entry may carry no deflate data at all.
    if (declared_size() == 0 && data_size_ == 0) return {};
    char probe[64];
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t extra, inflate_some(probe));
    if (extra != 0) {
      return fail(fmt::format("deflate data inflates past its declared size of {} bytes",
                              declared_size()));
    }
    return {};
  }

  // What has been read from the file less what inflate has not taken yet.
  std::uint64_t stored_consumed() const override { return fed_ - inflate_.input_left(); }

 private:
  // Inflates into `out`; returns the bytes written, 0 only once the deflate
  // stream has ended.
  Result<std::size_t> inflate_some(std::span<char> out) {
    for (;;) {
      if (inflate_.finished()) return 0;
      if (inflate_.input_left() == 0 && fed_ < data_size_) {
        // inflate has consumed the whole buffer: it may be refilled.
        const auto slice =
            static_cast<std::size_t>(std::min<std::uint64_t>(data_size_ - fed_, buffer_.size()));
        const std::span<char> piece(buffer_.data(), slice);
        GRIDPACK_TRY(read_input(*input_, data_offset_ + fed_, piece));
        inflate_.feed(piece);
        fed_ += slice;
      }
      const std::size_t in_before = inflate_.input_left();
      const std::ptrdiff_t written = inflate_.inflate(out);
      if (written < 0) {
        return fail(fmt::format("invalid deflate data (inflate error {})", written));
      }
      if (written > 0) return static_cast<std::size_t>(written);
      if (inflate_.finished()) return 0;
      if (inflate_.input_left() == 0 && fed_ == data_size_) {
        return fail("compressed data ends before the deflate stream does");
      }
      // Output space remains, so inflate must have taken input; if it took
      // none it would loop here forever.
      if (inflate_.input_left() == in_before) return fail("deflate data makes no progress");
    }
  }

  const PositionedInput* input_;
  std::uint64_t data_offset_;
  std::uint64_t data_size_;  // The declared compressed size.
  std::uint64_t fed_ = 0;    // Bytes of the data handed to inflate so far.
  std::vector<char> buffer_;  // The compressed bytes being inflated.
  RawInflate inflate_;
};

}  // namespace

std::unique_ptr<ByteSource> make_part_stream(const PositionedInput& input, std::uint64_t data_offset,
                                             const ZipEntry& entry) {
  GRIDPACK_DCHECK(entry.method == zip_format::kMethodStored || entry.method == zip_format::kMethodDeflate);
  GRIDPACK_DCHECK(zip_format::fits(data_offset, entry.compressed_size, input.size()));
  if (entry.method == zip_format::kMethodStored) {
    GRIDPACK_DCHECK(entry.compressed_size == entry.uncompressed_size);
    return std::make_unique<StoredPartStream>(input, data_offset, entry);
  }
  return std::make_unique<DeflatePartStream>(input, data_offset, entry);
}

}  // namespace gridpack
