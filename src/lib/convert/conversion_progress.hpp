// How far a running conversion has come, for a display that another thread
// draws while it runs.
//
// The conversion's main thread publishes the figures every few thousand
// cells (and once the sheet is open, and once its cells are all read); any
// thread may take a snapshot at any time. The figures are independent
// relaxed values: a snapshot may pair rows of one moment with bytes of the
// next, which a display of progress does not mind. Nothing here costs the
// conversion more than a few stores per publication.
#pragma once

#include <atomic>
#include <cstdint>

namespace gridpack {

struct ProgressSnapshot {
  std::uint64_t sheet_bytes_read = 0;   // Compressed bytes of the sheet's part used so far.
  std::uint64_t sheet_bytes_total = 0;  // The part's compressed size; 0 until the sheet is open.
  std::uint64_t rows = 0;               // Data rows read so far (the header row not counted).

  bool operator==(const ProgressSnapshot&) const = default;
};

class ConversionProgress {
 public:
  // Cells the conversion reads between two publications.
  static constexpr std::uint32_t kCellsPerPublication = 4096;

  void publish(const ProgressSnapshot& now) {
    sheet_bytes_read_.store(now.sheet_bytes_read, std::memory_order_relaxed);
    sheet_bytes_total_.store(now.sheet_bytes_total, std::memory_order_relaxed);
    rows_.store(now.rows, std::memory_order_relaxed);
  }

  ProgressSnapshot snapshot() const {
    return {sheet_bytes_read_.load(std::memory_order_relaxed),
            sheet_bytes_total_.load(std::memory_order_relaxed), rows_.load(std::memory_order_relaxed)};
  }

 private:
  std::atomic<std::uint64_t> sheet_bytes_read_{0};
  std::atomic<std::uint64_t> sheet_bytes_total_{0};
  std::atomic<std::uint64_t> rows_{0};
};

}  // namespace gridpack
