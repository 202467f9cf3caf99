// Data cells on their way from the sheet converter to a batch worker.
//
// A chunk keeps what each cell carries end to end in one arena, so that
// collecting a cell costs no allocation of its own and a chunk's storage
// can be emptied and filled again. A cell carries either its text or, when
// its text is a shared string, the string's 4-byte table index: the text
// then stays in the workbook's table and is copied once, by the batch
// worker, instead of once into the chunk and again into the column.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "columnar/text_ref.hpp"
#include "core/compiler.hpp"
#include "core/dcheck.hpp"
#include "core/text_arena.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack {

// One data cell: its 0-based sheet row, absolute 0-based sheet column and
// where what it carries ends in the chunk's arena; that begins where the
// previous cell's ends (at 0 for the first cell). It carries its text, or,
// when `shared` is set, the index of its shared string (4 bytes, native
// byte order).
struct CellEntry {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint64_t carried_end : 63 = 0;
  std::uint64_t shared : 1 = 0;
};
static_assert(sizeof(CellEntry) == 16);

// The cells of `batch_size` successive data rows (the last chunk holds the
// rest), in arrival order. Sequence numbers start at 0 and have no gaps.
struct CellChunk {
  std::uint64_t sequence = 0;
  // The table that shared cells name, set by whoever sends the chunk.
  // REQUIRES: it lives, unchanged, until the chunk is cleared or gone.
  const SharedStringTable* strings = nullptr;
  std::vector<CellEntry> cells;
  TextArena carried;  // What every cell carries, end to end.
  // Whether the chunk's batch is one row group of the output on its own:
  // the rows of this chunk and of every chunk before it began in ascending
  // order, so each earlier chunk held exactly `batch_size` distinct rows, and
  // so does this one unless it is the last. A row that comes back within a
  // chunk leaves its batch short, and the row groups from there on straddle
  // batches.
  bool whole_row_group = false;

  void append(std::uint32_t row, std::uint32_t col, std::string_view cell_text) {
    carried.append(cell_text);
    end_cell(row, col, false);
  }

  // A cell whose text is shared string `ref.index`.
  void append(std::uint32_t row, std::uint32_t col, SharedStringRef ref) {
    char index[sizeof ref.index];
    std::memcpy(index, &ref.index, sizeof index);
    carried.append(std::string_view(index, sizeof index));
    end_cell(row, col, true);
  }

  // The text of cell `i`, from the arena or, for a shared cell, from the
  // table. REQUIRES: i < cells.size(); for a shared cell, `strings` is set
  // and holds its index.
  std::string_view text_of(std::size_t i) const {
    const std::uint64_t begin = carried_begin(i);
    const CellEntry& cell = cells[i];
    if (cell.shared) return (*strings)[shared_index(begin)];
    return carried.view().substr(begin, cell.carried_end - begin);
  }

  // Cell `i` as a value by reference: its text and, for a shared cell, the
  // table entry it names. REQUIRES: as text_of, and the text is shorter
  // than 4 GiB.
  TextRef ref_of(std::size_t i) const {
    const std::uint64_t begin = carried_begin(i);
    const CellEntry& cell = cells[i];
    if (cell.shared) {
      const std::uint32_t index = shared_index(begin);
      return TextRef::entry(index, (*strings)[index]);
    }
    return TextRef::text(carried.view().substr(begin, cell.carried_end - begin));
  }

  // Asks the cache for what cell `i` carries, ahead of ref_of(i) or
  // text_of(i); only a hint. REQUIRES: i < cells.size().
  void prefetch_carried(std::size_t i) const { prefetch(carried.view().data() + carried_begin(i)); }

  bool empty() const { return cells.empty(); }

  // Empties the chunk, keeping its storage for the next one.
  void clear() {
    sequence = 0;
    strings = nullptr;
    whole_row_group = false;
    cells.clear();
    carried.clear();
  }

 private:
  std::uint64_t carried_begin(std::size_t i) const {
    GRIDPACK_DCHECK(i < cells.size());
    return i == 0 ? 0 : cells[i - 1].carried_end;
  }

  // The index a shared cell carries from `begin`.
  std::uint32_t shared_index(std::uint64_t begin) const {
    std::uint32_t index;
    std::memcpy(&index, carried.view().data() + begin, sizeof index);
    GRIDPACK_DCHECK(strings != nullptr && index < strings->size());
    return index;
  }

  // Records the cell whose carried bytes were just appended.
  void end_cell(std::uint32_t row, std::uint32_t col, bool shared) {
    CellEntry cell;
    cell.row = row;
    cell.col = col;
    cell.carried_end = carried.size();
    cell.shared = shared;
    cells.push_back(cell);
  }
};

}  // namespace gridpack
