// Data cells on their way from the sheet converter to a batch worker.
//
// A chunk keeps what each cell carries end to end in one arena, so that
// collecting a cell costs no allocation of its own and a chunk's storage
// can be emptied and filled again. A cell carries its value as the reader
// found it (see convert/carried_value.hpp): a text as it is, and any other
// value tagged with its kind, unrendered. A shared string travels as its
// table index: its text stays in the workbook's table and is copied once,
// by the batch worker, instead of once into the chunk and again into the
// column; a number travels as the digits the workbook stores, or its
// double, and the worker renders it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/text_ref.hpp"
#include "convert/carried_value.hpp"
#include "convert/chunk_run_limit.hpp"
#include "convert/rendered_texts.hpp"
#include "core/compiler.hpp"
#include "core/dcheck.hpp"
#include "core/text_arena.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack {

// One data cell: its absolute 0-based sheet column and where what it
// carries ends, counted from the first carried byte of its row run; it
// begins where the run's previous cell ends (at the run's start for the
// run's first cell). It carries its text, or, when `tagged` is set, a tag
// byte and a value (see convert/carried_value.hpp). Eight bytes a cell: a
// chunk of 50,000 rows of 20 cells holds a million of them.
struct CellEntry {
  std::uint32_t col = 0;
  std::uint32_t end_in_run : 31 = 0;
  std::uint32_t tagged : 1 = 0;
};
static_assert(sizeof(CellEntry) == 8);

// A cell entry made as one 8-byte word, which compilers store at once
// rather than field by field. It relies on the fields' layout (bit-fields
// allocated from the low bits, as the x86-64 ABIs do), which a unit test
// checks: not every compiler can evaluate a bit_cast into bit-fields at
// compile time.
inline CellEntry make_cell_entry(std::uint32_t col, std::uint32_t end_in_run, bool tagged) {
  return std::bit_cast<CellEntry>(std::uint64_t{col} |
                                  std::uint64_t{end_in_run | std::uint32_t{tagged} << 31} << 32);
}

// Cells of one sheet row that arrived one after another: the row, the
// index of the run's first cell and where its carried bytes begin in the
// chunk's arena. A run ends where a cell of another row arrives, or where
// its carried bytes would pass chunk_run_limit(); a further run of the same
// row then follows.
struct RowRun {
  std::uint32_t row = 0;
  std::uint32_t first_cell = 0;
  std::uint64_t carried_begin = 0;
};

// The cells of `batch_size` successive data rows (the last chunk holds the
// rest), in arrival order. Sequence numbers start at 0 and have no gaps.
struct CellChunk {
  // What one run may carry; one cell carries less (REQUIRES of append).
  static constexpr std::uint64_t kMaxRunBytes = (std::uint64_t{1} << 31) - 1;

  std::uint64_t sequence = 0;
  // The table that shared cells name, set by whoever sends the chunk.
  // REQUIRES: it lives, unchanged, until the chunk is cleared or gone.
  const SharedStringTable* strings = nullptr;
  std::vector<CellEntry> cells;
  std::vector<RowRun> runs;  // Every cell lies in one, in order.
  TextArena carried;         // What every cell carries, end to end.
  // Whether the chunk's batch is one row group of the output on its own:
  // the rows of this chunk and of every chunk before it began in ascending
  // order, so each earlier chunk held exactly `batch_size` distinct rows, and
  // so does this one unless it is the last. A row that comes back within a
  // chunk leaves its batch short, and the row groups from there on straddle
  // batches.
  bool whole_row_group = false;

  // REQUIRES: cell_text.size() <= chunk_run_limit().
  GRIDPACK_ALWAYS_INLINE void append(std::uint32_t row, std::uint32_t col, std::string_view cell_text) {
    GRIDPACK_DCHECK(cell_text.size() <= max_run_bytes_);
    end_cell(col, enter_run(row, cell_text.size()), cell_text.size(), false);
    carried.append(cell_text);
  }

  // A cell whose text is shared string `ref.index`.
  GRIDPACK_ALWAYS_INLINE void append(std::uint32_t row, std::uint32_t col, SharedStringRef ref) {
    append(row, col, CarriedBytes{tagged_value::tag(CarriedKind::shared_text), as_bytes(ref.index)});
  }

  // What append(row, col, value) has a cell carry: the tag byte (0 for a
  // text, which is carried untagged: a text is never tagged) and the bytes
  // after it. They view `value`.
  struct CarriedBytes {
    char tag = 0;
    std::string_view bytes;
  };

  // A cell of any kind, as a reader delivers it: a shared string by its
  // index, a number as its stored text (or its double when it has none),
  // an integer, boolean or error as such, a text as it is, and an empty
  // value as an empty text. Valid while `value` is unchanged.
  GRIDPACK_ALWAYS_INLINE static CarriedBytes carried_bytes(const CellValue& value) {
    switch (value.kind) {
      case CellKind::shared_text:
        return {tagged_value::tag(CarriedKind::shared_text), as_bytes(value.shared_index)};
      case CellKind::floating:
      case CellKind::date_time:
        if (!value.number_text.empty()) {
          return {tagged_value::number_tag(CarriedKind::stored_number, value), value.number_text};
        }
        return {tagged_value::number_tag(CarriedKind::number, value), as_bytes(value.number)};
      case CellKind::integer: return {tagged_value::tag(CarriedKind::integer), as_bytes(value.integer)};
      case CellKind::boolean: return {tagged_value::tag(CarriedKind::boolean), as_bytes(value.boolean)};
      case CellKind::error: return {tagged_value::tag(CarriedKind::error), as_bytes(value.error)};
      case CellKind::text:
      case CellKind::iso_date_time:
      case CellKind::iso_duration: return {0, value.text};
      case CellKind::empty: break;
    }
    return {};
  }

  // A cell carrying `carried`, as carried_bytes gives it.
  // REQUIRES: carried.bytes.size() < chunk_run_limit().
  GRIDPACK_ALWAYS_INLINE void append(std::uint32_t row, std::uint32_t col, CarriedBytes carried_value) {
    const bool tagged = carried_value.tag != 0;
    const std::size_t size = carried_value.bytes.size() + (tagged ? 1 : 0);
    GRIDPACK_DCHECK(size <= max_run_bytes_);
    end_cell(col, enter_run(row, size), size, tagged);
    if (tagged) {
      carried.append(carried_value.tag, carried_value.bytes);
    } else {
      carried.append(carried_value.bytes);
    }
  }

  GRIDPACK_ALWAYS_INLINE void append(std::uint32_t row, std::uint32_t col, const CellValue& value) {
    append(row, col, carried_bytes(value));
  }

  // What cell `i` of run `run` carries, read back. REQUIRES: the cell lies
  // in the run.
  CarriedValue value_of(std::uint32_t run, std::size_t i) const {
    const char* const run_begin = carried.view().data() + runs[run].carried_begin;
    return read_carried(cells[i], carried.view().data() + carried_begin(run, i),
                        run_begin + cells[i].end_in_run);
  }

  // The text of cell `i` of run `run`: from the arena, from the table for
  // a shared cell, or rendered into `scratch` (overwritten). REQUIRES: the
  // cell lies in the run; for a shared cell, `strings` is set and holds its
  // index.
  std::string_view text_of(std::uint32_t run, std::size_t i, std::string& scratch) const {
    return carried_text(value_of(run, i), strings, scratch);
  }

  // Cell `i` of run `run` as a value by reference: its text and, for a
  // shared cell, the table entry it names; a rendered text is kept in
  // `rendered`. REQUIRES: as text_of, and the text is shorter than 4 GiB.
  TextRef ref_of(std::uint32_t run, std::size_t i, RenderedTexts& rendered) const {
    const char* const run_begin = carried.view().data() + runs[run].carried_begin;
    const char* const begin = carried.view().data() + carried_begin(run, i);
    TextRef value;
    read_value(cells[i], begin, run_begin + cells[i].end_in_run, strings, rendered, value);
    return value;
  }

  // What a cell with entry `entry` that carries the arena's bytes
  // [begin, end) carries, read back: the one reading of the chunk's bytes
  // for every use of a cell's value.
  static CarriedValue read_carried(CellEntry entry, const char* begin, const char* end) {
    if (!entry.tagged) {
      CarriedValue value;
      value.text = std::string_view(begin, static_cast<std::size_t>(end - begin));
      return value;
    }
    return tagged_value::read(begin, end);
  }

  // Sets `value` to the value of a cell with entry `entry` that carries
  // the arena's bytes [begin, end): its text, the entry of `strings` whose
  // index they hold, or the text rendered for it, kept in `rendered`. For
  // walks over a run that keep their own place in the arena, where `begin`
  // is the previous cell's end, and the table in a register; the value is
  // set in place, which keeps the walks' stores of it field by field.
  // REQUIRES: as ref_of, `strings` being the chunk's.
  static void read_value(CellEntry entry, const char* begin, const char* end,
                         const SharedStringTable* strings, RenderedTexts& rendered, TextRef& value) {
    if (!entry.tagged) {
      value = TextRef::text(std::string_view(begin, static_cast<std::size_t>(end - begin)));
      return;
    }
    const CarriedValue carried_value = tagged_value::read(begin, end);
    if (carried_value.kind == CarriedKind::shared_text) {
      const std::uint32_t index = carried_value.shared_index;
      GRIDPACK_DCHECK(strings != nullptr && index < strings->size());
      value = TextRef::entry(index, (*strings)[index]);
    } else {
      value = TextRef::text(rendered.text_of(carried_value, strings));
    }
  }

  // Past the last cell of run `run`. REQUIRES: run < runs.size().
  std::size_t run_end(std::uint32_t run) const {
    return run + 1 < runs.size() ? runs[run + 1].first_cell : cells.size();
  }

  // Asks the cache for what cell `i` of run `run` carries, ahead of ref_of
  // or text_of; only a hint. REQUIRES: the cell lies in the run.
  void prefetch_carried(std::uint32_t run, std::size_t i) const {
    prefetch(carried.view().data() + carried_begin(run, i));
  }

  bool empty() const { return cells.empty(); }

  // Empties the chunk, keeping its storage for the next one.
  void clear() {
    sequence = 0;
    strings = nullptr;
    whole_row_group = false;
    cells.clear();
    runs.clear();
    carried.clear();
  }

 private:
  std::uint64_t carried_begin(std::uint32_t run, std::size_t i) const {
    GRIDPACK_DCHECK(run < runs.size() && i < cells.size() && runs[run].first_cell <= i);
    const RowRun& r = runs[run];
    return i == r.first_cell ? r.carried_begin : r.carried_begin + cells[i - 1].end_in_run;
  }

  // Starts a run for a cell of `row` carrying `bytes`, unless the last run
  // is of that row and has room for them; returns where the cell's run
  // begins in the arena.
  GRIDPACK_ALWAYS_INLINE std::uint64_t enter_run(std::uint32_t row, std::size_t bytes) {
    if (!runs.empty()) {
      const RowRun& last = runs.back();
      if (last.row == row && carried.size() - last.carried_begin + bytes <= max_run_bytes_) {
        return last.carried_begin;
      }
    }
    runs.push_back(RowRun{row, static_cast<std::uint32_t>(cells.size()), carried.size()});
    return carried.size();
  }

  // Records a cell of the run beginning at `run_begin` that carries `bytes`,
  // before they are appended: every field is read before the arena's bytes
  // are written, which could otherwise be taken to change them.
  GRIDPACK_ALWAYS_INLINE void end_cell(std::uint32_t col, std::uint64_t run_begin, std::size_t bytes, bool tagged) {
    cells.push_back(
        make_cell_entry(col, static_cast<std::uint32_t>(carried.size() + bytes - run_begin), tagged));
  }

  // The bytes of `value` (a fixed-size one), as they lie in memory.
  template <typename Fixed>
  static std::string_view as_bytes(const Fixed& value) {
    return std::string_view(reinterpret_cast<const char*>(&value), sizeof value);
  }

  // chunk_run_limit(), read once, when the chunk is made, rather than for
  // every cell.
  std::uint64_t max_run_bytes_ = chunk_run_limit();
};

}  // namespace gridpack
