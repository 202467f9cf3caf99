/*
 * Resolves the collected format ids in order, so a format's position in the result remains its
 * cell format index.
 */
#include "workbook/cell_formats.hpp"

namespace gridpack {

CellFormats CellFormats::Builder::finish() const {
  CellFormats formats;
  formats.formats_.reserve(format_ids_.size());
  for (const std::uint32_t id : format_ids_) {
    const auto found = custom_.find(id);
    formats.formats_.push_back(found != custom_.end() ? found->second : describe_builtin_format(id));
  }
  return formats;
}

}  // namespace gridpack
