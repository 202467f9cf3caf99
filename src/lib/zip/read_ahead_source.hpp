// A ByteSource that reads another one ahead of its consumer, on a helper
// thread, into a fixed ring of buffers.
//
// Inflating a large part costs as much as parsing it; with the inflate on
// its own thread the reader's thread only copies bytes out of the ring, and
// the two run side by side on two cores.
//
// The consumer sees exactly the inner source's bytes, in order, through the
// ByteSource contract: the inner source's error arrives after every byte the
// inner source delivered before it, and then stays (it is final); the end (0)
// arrives only once the inner source has returned it. The inner source is
// read by the helper thread alone from construction on.
//
// Memory is the ring and nothing else: when it is full the helper waits for
// the consumer. Destroying the source at any point (mid-part, before the
// first read, after an error) stops the helper and joins it; the helper
// never waits on anything but the consumer, so this returns promptly.
#pragma once

#include <cstddef>
#include <memory>

#include "core/byte_source.hpp"
#include "core/error.hpp"

namespace gridpack {

struct ReadAheadRing {
  std::size_t slot_count = 4;             // Buffers in the ring, at least 2.
  std::size_t slot_size = 256 * 1024;     // Bytes per buffer, at least 1.
};

// Starts reading `inner` on a helper thread. Fails only when the thread
// cannot be started (a fatal error). REQUIRES: inner != nullptr,
// ring.slot_count >= 2, ring.slot_size >= 1.
Result<std::unique_ptr<ByteSource>> read_ahead(std::unique_ptr<ByteSource> inner,
                                               ReadAheadRing ring = {});

}  // namespace gridpack
