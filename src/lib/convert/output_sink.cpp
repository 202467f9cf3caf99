/*
 * Builds the factory a pipeline falls back on when given none; no file is created until that
 * factory is called.
 */
#include "convert/output_sink.hpp"

#include <fmt/format.h>

#include <utility>

#include "core/utf8.hpp"
#include "platform/output_file.hpp"

namespace gridpack {

OutputSinkFactory output_file_sinks(TemporaryFileWatch* watch) {
  return [watch](const std::string& output_path,
                 ProgressSink& sink) -> Result<std::unique_ptr<parquet::ByteSink>> {
    GRIDPACK_ASSIGN_OR_RETURN(OutputFile file, OutputFile::create(output_path, watch));
    for (const std::string& leftover : file.removed_leftovers()) {
      sink.progress(
          fmt::format("Removed leftover temporary file of an earlier run: {}", to_display_text(leftover)));
    }
    // The file moves into the sink here, so its list of leftovers has to be read before this line.
    return std::unique_ptr<parquet::ByteSink>(std::make_unique<parquet::OutputFileSink>(std::move(file)));
  };
}

}  // namespace gridpack
