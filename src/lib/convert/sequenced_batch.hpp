// A record batch tagged with the sequence number of the chunk it was built
// from, on its way from a batch worker to the writer: either its rows, or
// the row group the worker has already encoded from them.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "columnar/record_batch.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {

struct SequencedBatch {
  SequencedBatch() = default;
  SequencedBatch(std::uint64_t s, RecordBatch rows) : sequence(s), batch(std::move(rows)) {}
  SequencedBatch(std::uint64_t s, parquet::EncodedRowGroup group)
      : sequence(s), encoded(std::move(group)) {}

  std::uint64_t sequence = 0;
  RecordBatch batch;                                // The rows, unless encoded.
  std::optional<parquet::EncodedRowGroup> encoded;  // The batch as one row group.

  std::uint64_t num_rows() const {
    return encoded ? static_cast<std::uint64_t>(encoded->num_rows) : batch.num_rows();
  }
};

}  // namespace gridpack
