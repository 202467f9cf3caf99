// The stream of one part's uncompressed bytes.
//
// Internal to the zip layer: ZipArchive::open_part locates the part's data
// and hands it here. The stream never returns more bytes than the entry
// declares, fails as soon as the data would produce more, and returns its
// end (0) only once the CRC-32 and the size have both matched.
#pragma once

#include <memory>
#include <string_view>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {

// A stream over `data`, the entry's compressed bytes exactly (its declared
// compressed size). `data` must outlive the stream. REQUIRES: the entry's
// method is stored or deflate, and for stored, both sizes are equal.
std::unique_ptr<ByteSource> make_part_stream(std::string_view data, const ZipEntry& entry);

}  // namespace gridpack
