/*
 * Builds A1 names, widening to 64 bits so that adding 1 cannot wrap.
 */
#include "workbook/cell_name.hpp"

namespace gridpack {

std::string column_letters(std::uint32_t col) {
  std::string letters;
  // Column 27 starts at n = 28: 27 % 26 = 1 gives 'B', then n = 1 puts 'A' before it.
  for (std::uint64_t n = std::uint64_t{col} + 1; n != 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

std::string cell_name(std::uint32_t row, std::uint32_t col) {
  return column_letters(col) + std::to_string(std::uint64_t{row} + 1);
}

}  // namespace gridpack
