/*
 * Builds the settings for one conversion: the batch size becomes the row limit, kVersion completes
 * created_by, and other fields keep their defaults.
 */
#include "parquet/writer_settings.hpp"

#include "core/dcheck.hpp"
#include "core/version.hpp"

namespace gridpack::parquet {

WriterSettings build_writer_settings(std::uint64_t batch_size) {
  GRIDPACK_DCHECK(batch_size > 0);
  WriterSettings settings;
  settings.max_row_group_rows = batch_size;
  settings.created_by = "gridpack version ";
  settings.created_by += kVersion;
  return settings;
}

}  // namespace gridpack::parquet
