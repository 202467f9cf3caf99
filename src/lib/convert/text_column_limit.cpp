// Nothing else may live in this file: a test build replaces it whole at
// link time (see the header).
#include "convert/text_column_limit.hpp"

#include "columnar/utf8_column.hpp"

namespace gridpack {

std::size_t text_column_limit() { return Utf8ColumnBuilder::kMaxDataBytes; }

}  // namespace gridpack
