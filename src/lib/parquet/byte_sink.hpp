// Where the bytes of a Parquet file go: the output file in a conversion, or
// anything else that takes bytes in order (a test's sink that fails on
// purpose, say).
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "platform/output_file.hpp"

namespace gridpack::parquet {

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Appends `bytes` after those written before. After a failure the sink
  // takes nothing more from the file writer, and what it holds is
  // incomplete.
  virtual Status write(std::string_view bytes) = 0;

  // Called once, after the last byte: makes the bytes durable and puts the
  // result where it belongs. A sink dropped without a successful close()
  // leaves no result behind that could pass for a complete file.
  virtual Status close() = 0;
};

// The sink over the conversion's output file: written under a temporary
// name, renamed over the output path on close, removed when dropped
// unclosed (platform/output_file.hpp).
class OutputFileSink final : public ByteSink {
 public:
  explicit OutputFileSink(OutputFile file) : file_(std::move(file)) {}

  Status write(std::string_view bytes) override { return file_.write(bytes); }
  Status close() override { return file_.close(); }

 private:
  OutputFile file_;
};

}  // namespace gridpack::parquet
