// The two conversion entry points: one worksheet of a workbook to a Parquet
// file. Each reports its progress lines and warnings to `sink`, publishes
// how far it has come to `progress` when given (for a live display), and
// returns success or the error whose outermost message the caller reports.
#pragma once

#include "convert/conversion_config.hpp"
#include "convert/conversion_progress.hpp"
#include "convert/progress_sink.hpp"
#include "core/error.hpp"

namespace gridpack {

// Converts a sheet of an Office Open XML workbook (.xlsx).
Status convert_xlsx(ConversionConfig config, ProgressSink& sink, ConversionProgress* progress = nullptr);

// Converts a sheet of a binary workbook (.xlsb).
Status convert_xlsb(ConversionConfig config, ProgressSink& sink, ConversionProgress* progress = nullptr);

}  // namespace gridpack
