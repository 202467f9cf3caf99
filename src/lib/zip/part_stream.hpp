// The stream of one part's uncompressed bytes.
//
// Internal to the zip layer: ZipArchive::open_part locates the part's data
// and hands it here. The stream never returns more bytes than the entry
// declares, fails as soon as the data would produce more, and returns its
// end (0) only once the CRC-32 and the size have both matched. An error of
// the input itself (a file shortened meanwhile) passes through unchanged;
// every other failure is reported as a corrupt part.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "core/positioned_input.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {

// A stream over the entry's compressed bytes, which lie in `input` from
// `data_offset` on (its declared compressed size of them). `input` must
// outlive the stream. REQUIRES: the entry's method is stored or deflate, for
// stored both sizes are equal, and the data lies inside the input.
std::unique_ptr<ByteSource> make_part_stream(const PositionedInput& input, std::uint64_t data_offset,
                                             const ZipEntry& entry);

}  // namespace gridpack
