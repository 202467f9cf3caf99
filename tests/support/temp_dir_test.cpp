/*
 * Checks that two TempDirs alive together have different roots, that bytes written below nested
 * folders read back unchanged, and that leaving the scope removes the whole tree.
 */
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gridpack::test_support {
namespace {

TEST(TempDirTest, HoldsFilesUntilDestroyed) {
  std::filesystem::path root;
  {
    TempDir dir;
    TempDir other;
    root = dir.root();
    EXPECT_NE(root, other.root());
    // The explicit length 4 keeps the zero byte; without it the string would end after "PK".
    const std::string path = dir.write_file("nested/deeper/book.xlsx", std::string("PK\0\x01", 4));
    EXPECT_EQ(path, dir.path("nested/deeper/book.xlsx"));
    EXPECT_EQ(dir.read_file("nested/deeper/book.xlsx"), std::string("PK\0\x01", 4));
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
}  // namespace gridpack::test_support
