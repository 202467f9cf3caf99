// The output file in process: the temporary name beside the output, a
// file put in place only by close(), one writer at a time for a path, and
// the temporary files of killed runs cleared.
#include "platform/output_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Records what an output file tells its watch, one line per call; the
// file's path is checked when it is created.
class RecordingWatch final : public TemporaryFileWatch {
 public:
  Registration creating(const std::string& path) override {
    calls.push_back("creating");
    existed_when_told = std::filesystem::exists(path);
    temporary = path;
    return 7;
  }
  void renaming(Registration r) override { calls.push_back("renaming " + std::to_string(r)); }
  void placed(Registration r) override { calls.push_back("placed " + std::to_string(r)); }
  void gone(Registration r) override { calls.push_back("gone " + std::to_string(r)); }

  std::vector<std::string> calls;
  std::string temporary;
  bool existed_when_told = true;
};

TEST(OutputFile, TellsItsWatchAboutItsTemporaryFile) {
  const struct {
    const char* name;
    bool close;
    std::vector<std::string> calls;
  } cases[] = {
      {"closed: renamed and placed", true, {"creating", "renaming 7", "placed 7"}},
      {"dropped unclosed: gone", false, {"creating", "gone 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    RecordingWatch watch;
    {
      auto file = OutputFile::create(dir.path("out.parquet"), &watch);
      ASSERT_TRUE(file);
      EXPECT_TRUE(std::filesystem::exists(watch.temporary));
      ASSERT_TRUE(file->write("bytes"));
      if (c.close) {
        ASSERT_TRUE(file->close());
      }
    }
    EXPECT_FALSE(watch.existed_when_told) << "told only once the file existed";
    EXPECT_EQ(watch.calls, c.calls);
    EXPECT_FALSE(std::filesystem::exists(watch.temporary));
  }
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

// The names in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A second writer of a path is refused while the first holds it, whether a
// file is there yet or not, and the first one's file is what the path ends
// up holding; once the first is done, the path is free again.
TEST(OutputFile, ASecondWriterOfThePathIsRefusedWhileTheFirstHoldsIt) {
  const struct {
    const char* name;
    std::string file_name;
    bool existing;
  } cases[] = {
      {"no file there yet", "out.parquet", false},
      {"an existing file", "out.parquet", true},
      // Temporary names keep only the first 100 bytes of the name.
      {"a name longer than a temporary name keeps", std::string(150, 'n') + ".parquet", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const std::string out = c.existing ? dir.write_file(c.file_name, "old") : dir.path(c.file_name);
    auto first = OutputFile::create(out);
    ASSERT_TRUE(first) << first.error().chain();
    ASSERT_TRUE(first->write("first"));
    const std::vector<std::string> while_first_runs = names_in(dir.root());
    ASSERT_EQ(while_first_runs.size(), c.existing ? 2u : 1u);

    auto second = OutputFile::create(out);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().chain(), "cannot create '" + out + "': the file is locked by another process");
    // The second one's temporary file is gone; the first one's is not.
    EXPECT_EQ(names_in(dir.root()), while_first_runs);

    ASSERT_TRUE(first->close());
    EXPECT_EQ(read_bytes(out), "first");
    auto third = OutputFile::create(out);
    ASSERT_TRUE(third) << third.error().chain();
    EXPECT_TRUE(third->removed_leftovers().empty());
  }
}

// Temporary files of the output that no one holds are what killed runs
// left: create() removes them and names them. Anything else in the folder
// stays, temporary files of other outputs and names that only look alike
// included.
TEST(OutputFile, KilledRunsTemporaryFilesAreRemovedAndNamed) {
  const struct {
    const char* name;
    const char* file_name;
    bool removed;
  } cases[] = {
      {"a killed run's", ".out.parquet.gridpack-4242-0123456789abcdef.tmp", true},
      {"another killed run's", ".out.parquet.gridpack-7-ffffffffffffffff.tmp", true},
      {"another output's", ".other.parquet.gridpack-4242-0123456789abcdef.tmp", false},
      {"an output whose name ends alike", ".my-out.parquet.gridpack-4242-0123456789abcdef.tmp", false},
      {"no process id", ".out.parquet.gridpack--0123456789abcdef.tmp", false},
      {"a process id that is no number", ".out.parquet.gridpack-x1-0123456789abcdef.tmp", false},
      {"a short random part", ".out.parquet.gridpack-4242-0123456789abcde.tmp", false},
      {"upper-case digits", ".out.parquet.gridpack-4242-0123456789ABCDEF.tmp", false},
      {"another ending", ".out.parquet.gridpack-4242-0123456789abcdef.tmp.bak", false},
      {"no leading dot", "out.parquet.gridpack-4242-0123456789abcdef.tmp", false},
  };
  test_support::TempDir dir;
  const std::string out = dir.path("out.parquet");
  std::vector<std::string> removed;
  std::vector<std::string> kept;
  for (const auto& c : cases) {
    dir.write_file(c.file_name, c.name);
    (c.removed ? removed : kept).push_back(dir.path(c.file_name));
  }
  // A link named like a temporary file is no file of a run.
  const std::string link = dir.path(".out.parquet.gridpack-99-00000000000000aa.tmp");
  fs::create_symlink(dir.path(cases[0].file_name), link);
  kept.push_back(link);
  std::sort(removed.begin(), removed.end());

  auto file = OutputFile::create(out);
  ASSERT_TRUE(file) << file.error().chain();
  EXPECT_EQ(file->removed_leftovers(), removed);
  for (const std::string& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
  ASSERT_TRUE(file->write("new"));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(read_bytes(out), "new");
  EXPECT_EQ(names_in(dir.root()).size(), kept.size() + 1);
}

// The failures of create() name what could not be made: the output, or the
// temporary file in its folder.
TEST(OutputFile, FailuresNameWhatCouldNotBeCreated) {
  const struct {
    const char* name;
    // Prepares the folder; returns the output path.
    std::string (*prepare)(const test_support::TempDir&);
    // The whole chain; OUT and DIR stand for the output path and its folder.
    std::string chain;
    bool needs_unprivileged;
  } cases[] = {
      {"a folder that cannot be written",
       [](const test_support::TempDir& dir) {
         fs::create_directory(dir.root() / "shut");
         fs::permissions(dir.root() / "shut", fs::perms::owner_read | fs::perms::owner_exec);
         return dir.path("shut/out.parquet");
       },
       "cannot create a temporary file in 'DIR' beside 'OUT': " + std::string(std::strerror(EACCES)), true},
      {"a folder that does not exist",
       [](const test_support::TempDir& dir) { return dir.path("missing/out.parquet"); },
       "cannot create 'OUT': " + std::string(std::strerror(ENOENT)), false},
      {"a folder at the output path",
       [](const test_support::TempDir& dir) {
         fs::create_directory(dir.root() / "out.parquet");
         return dir.path("out.parquet");
       },
       "cannot create 'OUT': " + std::string(std::strerror(EISDIR)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions do not stop the superuser; the executable's tests run
    // this case as another user.
    if (c.needs_unprivileged && ::geteuid() == 0) continue;
    test_support::TempDir dir;
    const std::string out = c.prepare(dir);
    const std::string folder = fs::path(out).parent_path().string();
    auto file = OutputFile::create(out);
    ASSERT_FALSE(file);
    std::string expected = c.chain;
    expected.replace(expected.find("OUT"), 3, out);
    if (const std::size_t at = expected.find("DIR"); at != std::string::npos) expected.replace(at, 3, folder);
    EXPECT_EQ(file.error().chain(), expected);
    if (c.needs_unprivileged) fs::permissions(fs::path(out).parent_path(), fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace gridpack
