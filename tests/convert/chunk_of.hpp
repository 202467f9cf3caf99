// Chunks written out cell by cell, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/cell_chunk.hpp"

namespace gridpack {

struct TestCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
};

inline CellChunk chunk_of(std::uint64_t sequence, const std::vector<TestCell>& cells) {
  CellChunk chunk;
  chunk.sequence = sequence;
  for (const TestCell& cell : cells) chunk.append(cell.row, cell.col, cell.text);
  return chunk;
}

}  // namespace gridpack
