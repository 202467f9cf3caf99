#include "parquet/writer_settings.hpp"

namespace gridpack::parquet {

WriterSettings build_writer_settings(std::uint64_t batch_size) {
  WriterSettings settings;
  settings.max_row_group_rows = batch_size;
  settings.created_by = "gridpack version " GRIDPACK_VERSION;
  return settings;
}

}  // namespace gridpack::parquet
