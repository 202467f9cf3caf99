// The output file in process: the temporary name beside the output, and a
// file put in place only by close().
#include "platform/output_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;

TEST(OutputFile, TemporaryNameLiesBesideTheOutput) {
  const struct {
    const char* name;
    std::string path;
    const char* separators;
    std::string expected;
  } cases[] = {
      {"in a folder", "/data/out.parquet", "/", "/data/.out.parquet.gridpack-42-00000000000000ab.tmp"},
      {"in the current folder", "out.parquet", "/", ".out.parquet.gridpack-42-00000000000000ab.tmp"},
      {"at the root", "/out", "/", "/.out.gridpack-42-00000000000000ab.tmp"},
      {"a backslash is a name character on POSIX", "a\\b.parquet", "/", ".a\\b.parquet.gridpack-42-00000000000000ab.tmp"},
      {"Windows separators", "C:\\data/x\\out.parquet", "/\\:",
       "C:\\data/x\\.out.parquet.gridpack-42-00000000000000ab.tmp"},
      {"a drive-relative path", "C:out.parquet", "/\\:", "C:.out.parquet.gridpack-42-00000000000000ab.tmp"},
      // 99 ASCII bytes, then a 2-byte character across the 100-byte cut.
      {"a long name is cut on a character boundary", "/d/" + std::string(99, 'n') + "\xC3\xA9" + "tail", "/",
       "/d/." + std::string(99, 'n') + ".gridpack-42-00000000000000ab.tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputFile::temporary_path_for(c.path, c.separators, 42, 0xab), c.expected);
  }
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(OutputFile, TheOutputChangesOnlyAtClose) {
  test_support::TempDir dir;
  const std::string out = dir.write_file("out.parquet", "old");
  {
    auto file = OutputFile::create(out);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(std::string(3 * OutputFile::kBufferSize, 'x')));
    EXPECT_EQ(read_bytes(out), "old");
    EXPECT_EQ(entries(dir.root()), 2u);  // The output and its temporary file.
    ASSERT_TRUE(file->close());
  }
  EXPECT_EQ(read_bytes(out), std::string(3 * OutputFile::kBufferSize, 'x'));
  EXPECT_EQ(entries(dir.root()), 1u);
}

TEST(OutputFile, DroppedUnclosedLeavesTheOutputAsItWas) {
  const struct {
    const char* name;
    bool existing;
  } cases[] = {{"an existing output", true}, {"no output yet", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const std::string out = c.existing ? dir.write_file("out.parquet", "old") : dir.path("out.parquet");
    {
      auto file = OutputFile::create(out);
      ASSERT_TRUE(file);
      ASSERT_TRUE(file->write("new bytes"));
    }
    EXPECT_EQ(fs::exists(out), c.existing);
    if (c.existing) {
      EXPECT_EQ(read_bytes(out), "old");
    }
    EXPECT_EQ(entries(dir.root()), c.existing ? 1u : 0u);
  }
}

}  // namespace
}  // namespace gridpack
