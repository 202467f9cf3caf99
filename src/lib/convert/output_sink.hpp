// Where a conversion's Parquet bytes go: a ByteSink made, when the writer
// thread starts, by a factory the caller of the conversion gives.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "convert/progress_sink.hpp"
#include "core/error.hpp"
#include "parquet/byte_sink.hpp"
#include "platform/temporary_file_watch.hpp"

namespace gridpack {

// Makes the sink for the output at `output_path` (the configuration's, as
// given), reporting any progress lines to `sink`. Called once per
// conversion, on the writer thread; the sink is closed when the file is
// complete and dropped unclosed when the conversion fails or is cancelled.
using OutputSinkFactory =
    std::function<Result<std::unique_ptr<parquet::ByteSink>>(const std::string& output_path, ProgressSink& sink)>;

// The output file at the path (platform/output_file.hpp): written under a
// temporary name and renamed into place on close, with the progress line
// "Removed leftover temporary file of an earlier run: <path>" for each
// temporary file of a killed run to the same output that it removed.
// `watch`, when given, is told about each temporary file, and must outlive
// every sink made.
OutputSinkFactory output_file_sinks(TemporaryFileWatch* watch = nullptr);

}  // namespace gridpack
