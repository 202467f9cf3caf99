// Data cells on their way from the sheet converter to a batch worker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gridpack {

// One data cell: its 0-based sheet row, absolute 0-based sheet column and
// rendered text.
struct CellEntry {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
};

// The cells of `batch_size` successive data rows (the last chunk holds the
// rest), in arrival order. Sequence numbers start at 0 and have no gaps.
struct CellChunk {
  std::uint64_t sequence = 0;
  std::vector<CellEntry> cells;
};

}  // namespace gridpack
