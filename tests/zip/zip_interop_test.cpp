// Archives exchanged with independent zip implementations: Info-ZIP's zip
// and unzip, and Python's zipfile module. The reader must read what they
// write (Zip64 records, data descriptors, extra fields of other kinds), and
// the test writer must write what they read, so that fixtures built with it
// are real zip archives. Skipped where those programs are not installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {
namespace {

using test_support::build_zip;
using test_support::TempDir;
using test_support::ZipMember;
using test_support::ZipMethod;
using test_support::ZipOptions;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kZip = "/usr/bin/zip";
constexpr const char* kUnzip = "/usr/bin/unzip";

bool installed(const char* program) { return std::filesystem::exists(program); }

int run(const std::string& command) { return std::system(command.c_str()); }

std::string rows_text(std::size_t size) {
  std::string out;
  for (std::uint32_t row = 1; out.size() < size; ++row) {
    out += "<row r=\"" + std::to_string(row) + "\"><c><v>" + std::to_string(row * 7919u % 100003u) +
           "</v></c></row>\n";
  }
  return out;
}

// Every entry of `archive_path` whose name is in `expected` reads back as
// the content of the file of that name in `dir`.
void expect_reads_back(const TempDir& dir, const std::string& archive_file,
                       const std::vector<std::string>& names) {
  const std::string bytes = dir.read_file(archive_file);
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive) << archive.error().chain();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto content = archive->read_part(name, 64 << 20);
    ASSERT_TRUE(content) << content.error().chain();
    EXPECT_TRUE(*content == dir.read_file(name)) << "content differs";
  }
}

TEST(ZipInteropTest, ReadsInfoZipArchives) {
  if (!installed(kZip)) GTEST_SKIP() << kZip << " is not installed";
  TempDir dir;
  dir.write_file("sheet.xml", rows_text(2 << 20));
  dir.write_file("small.txt", "hello\n");
  const std::string in = "cd '" + dir.root().string() + "' && ";

  // -fz forces Zip64 records on small files: saturated 32-bit fields whose
  // values live in Zip64 extra fields that follow Info-ZIP's own extras.
  ASSERT_EQ(run(in + kZip + " -q -6 -fz zip64.zip sheet.xml small.txt"), 0);
  expect_reads_back(dir, "zip64.zip", {"sheet.xml", "small.txt"});

  ASSERT_EQ(run(in + kZip + " -q -0 stored.zip sheet.xml small.txt"), 0);
  expect_reads_back(dir, "stored.zip", {"sheet.xml", "small.txt"});

  // Written to a pipe, zip cannot go back to fill in the local headers, so
  // each entry has a data descriptor.
  ASSERT_EQ(run(in + kZip + " -q -6 - sheet.xml small.txt > piped.zip"), 0);
  expect_reads_back(dir, "piped.zip", {"sheet.xml", "small.txt"});
}

TEST(ZipInteropTest, ReadsPythonZipfileArchives) {
  if (!installed(kPython)) GTEST_SKIP() << kPython << " is not installed";
  TempDir dir;
  dir.write_file("sheet.xml", rows_text(1 << 20));
  dir.write_file("make.py", R"(import io, sys, zipfile
sheet = open('sheet.xml', 'rb').read()

# More entries than a 16-bit count holds: a Zip64 end record and locator.
with zipfile.ZipFile('many.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('sheet.xml', sheet)
    for i in range(70000):
        z.writestr('e/%d' % i, b'')

# A destination that cannot seek makes zipfile write data descriptors.
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open('streamed.zip', 'wb') as f:
    with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
        with z.open('sheet.xml', 'w', force_zip64=True) as part:
            part.write(sheet)
)");
  ASSERT_EQ(run("cd '" + dir.root().string() + "' && " + kPython + " make.py"), 0);
  expect_reads_back(dir, "many.zip", {"sheet.xml"});
  expect_reads_back(dir, "streamed.zip", {"sheet.xml"});

  const std::string many = dir.read_file("many.zip");
  auto archive = ZipArchive::open(many);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->entries().size(), 70001u);
  EXPECT_NE(archive->find("e/69999"), nullptr);
}

// The fixtures other tests build must be archives that any reader accepts.
TEST(ZipInteropTest, TestWriterArchivesPassIndependentReaders) {
  if (!installed(kPython) || !installed(kUnzip)) GTEST_SKIP() << "python3 or unzip missing";
  const std::string sheet = rows_text(300000);
  auto with_descriptor = [](ZipMember m) {
    m.data_descriptor = true;
    return m;
  };
  ZipOptions zip64;
  zip64.zip64 = true;
  struct Case {
    std::string file;
    std::vector<ZipMember> members;
    ZipOptions options;
  };
  const std::vector<Case> cases = {
      {"deflate.zip", {ZipMember("xl/sheet.xml", sheet), ZipMember("empty", "")}, {}},
      {"stored.zip", {ZipMember("xl/sheet.xml", sheet, ZipMethod::stored)}, {}},
      {"zip64.zip", {ZipMember("xl/sheet.xml", sheet), ZipMember("b", "b", ZipMethod::stored)}, zip64},
      {"descriptor.zip", {with_descriptor(ZipMember("xl/sheet.xml", sheet))}, {}},
      {"descriptor64.zip", {with_descriptor(ZipMember("xl/sheet.xml", sheet))}, zip64},
  };
  TempDir dir;
  dir.write_file("sheet.xml", sheet);
  dir.write_file("check.py", R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    assert z.read('xl/sheet.xml') == open('sheet.xml', 'rb').read()
)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.write_file(c.file, build_zip(c.members, c.options));
    const std::string in = "cd '" + dir.root().string() + "' && ";
    EXPECT_EQ(run(in + kPython + " check.py " + c.file), 0);
    EXPECT_EQ(run(in + kUnzip + " -tqq " + c.file), 0);
  }
}

}  // namespace
}  // namespace gridpack
