// Letting go of the pages of a read stretch of a mapped input file must
// never change what the bytes read: released file pages come back from the
// file, and memory that is not a mapping is left alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/mapped_file.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return bytes;
}

TEST(MappedPages, ReleasedStretchesReadBackUnchanged) {
  const std::string expected = pattern(64 * 4096 + 123);
  test_support::TempDir dir;
  Result<MappedFile> file = MappedFile::open(dir.write_file("input.bin", expected));
  ASSERT_TRUE(file) << file.error().chain();
  const std::string_view bytes = file->bytes();
  ASSERT_EQ(bytes, expected);  // Every page resident before the release.

  release_mapped_pages(bytes.substr(5000, 20 * 4096 + 17));  // Unaligned ends.
  EXPECT_EQ(bytes, expected);
  release_mapped_pages(bytes);
  EXPECT_EQ(bytes, expected);
  release_mapped_pages(bytes.substr(0, 0));
  EXPECT_EQ(bytes, expected);
}

// Dropping pages of ordinary memory would zero them: a buffer on the heap,
// or one outside every live mapping, must keep its bytes.
TEST(MappedPages, OrdinaryMemoryIsLeftAlone) {
  const std::string expected = pattern(64 * 4096);
  std::string heap = expected;
  release_mapped_pages(heap);
  EXPECT_EQ(heap, expected);

  test_support::TempDir dir;
  {
    Result<MappedFile> file = MappedFile::open(dir.write_file("small.bin", "abc"));
    ASSERT_TRUE(file) << file.error().chain();
    // Overlaps nothing it maps: the heap buffer stays as it is.
    release_mapped_pages(heap);
  }
  EXPECT_EQ(heap, expected);
}

}  // namespace
}  // namespace gridpack
