// A record batch tagged with the sequence number of the chunk it was built
// from, on its way from a batch worker to the writer.
#pragma once

#include <cstdint>

#include "columnar/record_batch.hpp"

namespace gridpack {

struct SequencedBatch {
  std::uint64_t sequence = 0;
  RecordBatch batch;
};

}  // namespace gridpack
