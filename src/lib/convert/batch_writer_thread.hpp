// The body of the writer thread: the one thread that touches the output
// file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "columnar/schema.hpp"
#include "convert/sequenced_batch.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"

namespace gridpack {

// Creates the output file, then writes the batches received strictly in
// sequence order 0, 1, 2, ..., keeping early arrivals until their turn, and
// closes the file once the channel is closed. Prints a progress line per
// batch written and "Writer thread: finished." on success. If a batch never
// arrived, the file is still closed with the batches before the gap, a
// warning goes to standard error and the error "Missing record batch {n}"
// is returned, so that a conversion that lost rows is not reported as a
// success. When `batches_written` is given, it receives the number of
// batches written to the file. When `abandoned` is given and set by the time
// the channel closes, the conversion failed upstream: the file is left
// without its footer and "Conversion abandoned" is returned, so that no
// complete-looking file survives a failed conversion.
Status run_batch_writer(ChannelReceiver<SequencedBatch> batch_receiver, std::string output_path,
                        SchemaPtr schema, std::uint64_t batch_size,
                        std::uint64_t* batches_written = nullptr,
                        const std::atomic<bool>* abandoned = nullptr);

}  // namespace gridpack
