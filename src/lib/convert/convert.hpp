// The two conversion entry points: one worksheet of a workbook to a Parquet
// file. Each prints its progress lines on standard output and returns
// success or the error whose outermost message the caller reports.
#pragma once

#include "core/conversion_config.hpp"
#include "core/error.hpp"

namespace gridpack {

// Converts a sheet of an Office Open XML workbook (.xlsx).
Status convert_xlsx(ConversionConfig config);

// Converts a sheet of a binary workbook (.xlsb).
Status convert_xlsb(ConversionConfig config);

}  // namespace gridpack
