// A file created for writing, with an 8 KiB buffer in front of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace gridpack {

class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // Creates the file at `path`, or truncates it if it exists, holding an
  // exclusive lock on it until the file is closed or the process ends. A
  // file another process holds locked is left untouched and refused. The
  // error carries the system's reason.
  static Result<OutputFile> create(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Releases the file without writing what is still buffered.
  ~OutputFile();

  // Appends bytes; large writes bypass the buffer.
  Status write(std::string_view bytes);

  // Bytes written so far, buffered ones included.
  std::uint64_t position() const { return position_; }

  // Writes what is buffered and closes the file.
  Status close();

 private:
  // The system's identifier of the open file (a descriptor or a handle),
  // held in an integer wide enough for either.
  using NativeFile = std::intptr_t;
  static constexpr NativeFile kNoFile = -1;

  explicit OutputFile(NativeFile file);
  Status flush_buffer();

  // The calls into the system, one implementation per system. Paths are
  // UTF-8 (WTF-8 on Windows, where they may hold unpaired surrogates).
  static Result<NativeFile> open_native(const std::string& path);
  static Status write_native(NativeFile file, std::string_view bytes);  // All of it.
  static Status close_native(NativeFile file);

  NativeFile file_ = kNoFile;
  std::string buffer_;
  std::uint64_t position_ = 0;
};

}  // namespace gridpack
