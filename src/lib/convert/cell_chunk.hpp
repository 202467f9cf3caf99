// Data cells on their way from the sheet converter to a batch worker.
//
// A chunk keeps the texts of all its cells end to end in one arena, so
// that collecting a cell costs no allocation of its own and a chunk's
// storage can be emptied and filled again.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/dcheck.hpp"
#include "core/text_arena.hpp"

namespace gridpack {

// One data cell: its 0-based sheet row, absolute 0-based sheet column and
// where its text ends in the chunk's arena. Its text begins where the
// previous cell's ends (at 0 for the first cell).
struct CellEntry {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint64_t text_end = 0;
};

// The cells of `batch_size` successive data rows (the last chunk holds the
// rest), in arrival order. Sequence numbers start at 0 and have no gaps.
struct CellChunk {
  std::uint64_t sequence = 0;
  std::vector<CellEntry> cells;
  TextArena text;  // Every cell's text, end to end.
  // Whether the chunk's batch is one row group of the output on its own:
  // the rows of this chunk and of every chunk before it began in ascending
  // order, so each earlier chunk held exactly `batch_size` distinct rows, and
  // so does this one unless it is the last. A row that comes back within a
  // chunk leaves its batch short, and the row groups from there on straddle
  // batches.
  bool whole_row_group = false;

  void append(std::uint32_t row, std::uint32_t col, std::string_view cell_text) {
    text.append(cell_text);
    cells.push_back(CellEntry{row, col, text.size()});
  }

  // The text of cell `i`. REQUIRES: i < cells.size().
  std::string_view text_of(std::size_t i) const {
    GRIDPACK_DCHECK(i < cells.size());
    const std::uint64_t begin = i == 0 ? 0 : cells[i - 1].text_end;
    return text.view().substr(begin, cells[i].text_end - begin);
  }

  bool empty() const { return cells.empty(); }

  // Empties the chunk, keeping its storage for the next one.
  void clear() {
    sequence = 0;
    whole_row_group = false;
    cells.clear();
    text.clear();
  }
};

}  // namespace gridpack
