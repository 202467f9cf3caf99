// The input file read at offsets: every stretch reads back as the file
// holds it, and a file shortened after it was opened gives an error value
// (never a fault), for the archive to pass on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/input_file.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {
namespace {

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return bytes;
}

struct Stretch {
  std::uint64_t offset;
  std::size_t length;
};

TEST(InputFile, ReadsEveryStretchAsTheFileHoldsIt) {
  const std::string expected = pattern(64 * 4096 + 123);
  test_support::TempDir dir;
  Result<std::unique_ptr<InputFile>> file = InputFile::open(dir.write_file("input.bin", expected));
  ASSERT_TRUE(file) << file.error().chain();
  EXPECT_EQ((*file)->size(), expected.size());
  const Stretch stretches[] = {{0, 0}, {0, 1}, {5000, 20 * 4096 + 17}, {4095, 2}, {0, expected.size()},
                               {expected.size() - 1, 1}, {expected.size(), 0}};
  for (const Stretch& s : stretches) {
    std::string got(s.length, '?');
    ASSERT_TRUE((*file)->read_at(s.offset, got)) << s.offset << "+" << s.length;
    EXPECT_EQ(got, expected.substr(s.offset, s.length)) << s.offset << "+" << s.length;
  }
}

// Shortened after opening: what still lies inside the file reads as
// before, and any stretch that reaches past the new end fails with the
// message that says why.
TEST(InputFile, AShortenedFileFailsTheReadsPastItsNewEnd) {
  const std::string expected = pattern(16 * 4096);
  test_support::TempDir dir;
  const std::string path = dir.write_file("input.bin", expected);
  Result<std::unique_ptr<InputFile>> file = InputFile::open(path);
  ASSERT_TRUE(file) << file.error().chain();
  std::filesystem::resize_file(path, 5000);
  EXPECT_EQ((*file)->size(), expected.size());  // As it was when opened.

  std::string inside(4000, '?');
  ASSERT_TRUE((*file)->read_at(1000, inside));
  EXPECT_EQ(inside, expected.substr(1000, 4000));
  const Stretch past_the_end[] = {{4000, 1001}, {5000, 1}, {9000, 100}, {0, expected.size()}};
  for (const Stretch& s : past_the_end) {
    std::string got(s.length, '?');
    const Status read = (*file)->read_at(s.offset, got);
    ASSERT_FALSE(read) << s.offset << "+" << s.length;
    EXPECT_EQ(read.error().chain(), kInputChangedMessage) << s.offset << "+" << s.length;
  }
}

TEST(InputFile, RefusesWhatIsNotARegularFile) {
  test_support::TempDir dir;
  Result<std::unique_ptr<InputFile>> folder = InputFile::open(dir.path(""));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), std::strerror(EISDIR));
  EXPECT_FALSE(InputFile::open(dir.path("missing.bin")));
}

// The archive passes the input's error on as it is: a part of a shortened
// file is not reported as a corrupt part, whichever way it is stored and
// whether the cut falls before the part, inside it, or in the directory.
TEST(InputFile, AnArchiveOverAShortenedFileReportsTheChangeAsItIs) {
  // Random bytes, so that the deflated part is as large as the stored one,
  // far larger than one read of compressed input.
  std::mt19937 random(5);
  std::string text(3 << 20, '\0');
  for (char& c : text) c = static_cast<char>(random());
  test_support::ZipLayout layout;
  const std::string bytes = test_support::build_zip(
      {{"stored.bin", text, test_support::ZipMethod::stored}, {"deflated.bin", text}}, {}, &layout);
  struct Cut {
    const char* part;
    std::uint64_t size;  // The file's new size.
  };
  const Cut cuts[] = {
      {"stored.bin", layout.data_offsets[0] + 1000},
      {"stored.bin", layout.local_header_offsets[0] + 10},
      {"deflated.bin", layout.data_offsets[1] + (1 << 20)},
      {"deflated.bin", layout.data_offsets[1] + 10},
      {"deflated.bin", layout.data_offsets[0] + 10},
  };
  test_support::TempDir dir;
  for (const Cut& cut : cuts) {
    const std::string path = dir.write_file("book.zip", bytes);
    Result<std::unique_ptr<InputFile>> file = InputFile::open(path);
    ASSERT_TRUE(file) << file.error().chain();
    Result<ZipArchive> archive = ZipArchive::open(**file);
    ASSERT_TRUE(archive) << archive.error().chain();
    std::filesystem::resize_file(path, cut.size);
    Result<std::string> whole = archive->read_part(cut.part, text.size());
    ASSERT_FALSE(whole) << cut.part << " cut at " << cut.size;
    EXPECT_EQ(whole.error().chain(), kInputChangedMessage) << cut.part << " cut at " << cut.size;
  }
  // Shortened before the directory is read.
  const std::string path = dir.write_file("book.zip", bytes);
  Result<std::unique_ptr<InputFile>> file = InputFile::open(path);
  ASSERT_TRUE(file) << file.error().chain();
  std::filesystem::resize_file(path, layout.central_directory_offset + 10);
  Result<ZipArchive> archive = ZipArchive::open(**file);
  ASSERT_FALSE(archive);
  EXPECT_EQ(archive.error().chain(), kInputChangedMessage);
}

}  // namespace
}  // namespace gridpack
