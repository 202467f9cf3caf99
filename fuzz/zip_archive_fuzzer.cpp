// libFuzzer target for the zip container: opens the input as an archive and
// streams every part to its end with small, varied buffers, then reads each
// part whole under a size bound. Any outcome but a crash, a hang or a
// sanitizer report is a pass: errors are expected for most inputs.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "zip/zip_archive.hpp"

namespace {

// A part may legitimately declare gigabytes; stop streaming well before a
// small input could keep the fuzzer busy for seconds.
constexpr std::uint64_t kMaxStreamedPerPart = 16 << 20;

void stream_to_end(const gridpack::ZipArchive& archive, std::string_view name,
                   std::size_t read_size) {
  auto stream = archive.open_part(name);
  if (!stream) return;
  std::vector<char> buffer(read_size);
  std::uint64_t total = 0;
  while (total < kMaxStreamedPerPart) {
    auto n = (*stream)->read(buffer);
    if (!n || *n == 0) return;
    total += *n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto archive = gridpack::ZipArchive::open(bytes);
  if (!archive) return 0;

  constexpr std::size_t kReadSizes[] = {1, 7, 4096, 65536};
  std::size_t i = 0;
  for (const gridpack::ZipEntry& entry : archive->entries()) {
    stream_to_end(*archive, entry.name, kReadSizes[i++ % std::size(kReadSizes)]);
    (void)archive->read_part(entry.name, 1 << 20);
    (void)archive->find(entry.name);
  }
  return 0;
}
