// A unique temporary directory for one test, removed with everything in it
// when the object is destroyed.
//
// Usage:
//
//   #include "support/temp_dir.hpp"
//
//   gridpack::test_support::TempDir dir;
//   const std::string input = dir.write_file("book.xlsx", build_zip({...}));
//   const std::string output = dir.path("out.parquet");
//
// Test-only: header-only, throws std::runtime_error when the file system
// refuses (a test cannot go on then anyway).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gridpack::test_support {

// The whole content of the file at `path`.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gridpack-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("TempDir: cannot create " + pattern);
    }
    root_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The directory itself.
  const std::filesystem::path& root() const { return root_; }

  // The path of `name` inside the directory, as a string (nothing is created).
  std::string path(std::string_view name) const { return (root_ / name).string(); }

  // Writes `bytes` to `name` inside the directory and returns its path.
  std::string write_file(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = root_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("TempDir: cannot write " + file.string());
    return file.string();
  }

  // The whole content of `name` inside the directory (or of an absolute path).
  std::string read_file(std::string_view name) const { return read_bytes(root_ / name); }

 private:
  std::filesystem::path root_;
};

}  // namespace gridpack::test_support
