// Jaro similarity, the measure behind the "a similar argument exists" tip.
#pragma once

#include <string_view>

namespace gridpack::cli {

// The Jaro similarity of two code-point sequences, from 0 (nothing in
// common) to 1 (equal). Two empty texts are equal; an empty and a non-empty
// text have nothing in common.
double jaro_similarity(std::u32string_view a, std::u32string_view b);

}  // namespace gridpack::cli
