// A batch on its way from a batch worker to the writer, tagged with the
// sequence number of the chunk it was built from. It holds one of two
// things: the batch's rows, which the writer cuts into row groups itself,
// or the row group the worker has already encoded from them, which the
// writer only appends.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "columnar/record_batch.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {

struct SequencedBatch {
  using Content = std::variant<RecordBatch, parquet::EncodedRowGroup>;

  SequencedBatch() = default;
  SequencedBatch(std::uint64_t s, RecordBatch rows) : sequence(s), content(std::move(rows)) {}
  SequencedBatch(std::uint64_t s, parquet::EncodedRowGroup group) : sequence(s), content(std::move(group)) {}

  std::uint64_t sequence = 0;
  Content content;

  std::uint64_t num_rows() const {
    if (const auto* group = std::get_if<parquet::EncodedRowGroup>(&content)) {
      return static_cast<std::uint64_t>(group->num_rows);
    }
    return std::get<RecordBatch>(content).num_rows();
  }
};

}  // namespace gridpack
