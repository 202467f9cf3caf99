// The conversion entry points: one worksheet of a workbook to a Parquet
// file. Each reports its progress lines and warnings to `sink`, publishes
// how far it has come to `progress` when given (for a live display), and
// returns success or the error whose outermost message the caller reports
// and whose kind says how it failed. The bytes go to the sink
// config.make_sink makes (the output file when unset); a stop requested
// through config.stop cancels the conversion with "Interrupted" and leaves
// no output. Nothing here touches the process as a whole: no signal
// handler, no console.
#pragma once

#include "convert/conversion_config.hpp"
#include "convert/conversion_progress.hpp"
#include "convert/progress_sink.hpp"
#include "core/error.hpp"
#include "naming/workbook_format.hpp"

namespace gridpack {

// Converts a sheet of an Office Open XML workbook (.xlsx).
Status convert_xlsx(ConversionConfig config, ProgressSink& sink, ConversionProgress* progress = nullptr);

// Converts a sheet of a binary workbook (.xlsb).
Status convert_xlsb(ConversionConfig config, ProgressSink& sink, ConversionProgress* progress = nullptr);

// Converts a sheet of a workbook in `format` (workbook_format_of gives it
// from the input path).
Status convert_workbook(WorkbookFormat format, ConversionConfig config, ProgressSink& sink,
                        ConversionProgress* progress = nullptr);

}  // namespace gridpack
