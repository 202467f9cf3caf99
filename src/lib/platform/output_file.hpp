// The output file, with an 8 KiB buffer in front of it, put in place whole
// or not at all.
//
// A regular file, or a path where nothing exists yet, is written under a
// temporary name in the output's own folder,
// ".<name>.gridpack-<process id>-<random>.tmp", created exclusively (never
// through an existing file or link), and close() renames it over the output
// path once its bytes have reached the disk. Until then the file at the path
// is untouched; an OutputFile dropped without close(), or a close() that
// fails, removes the temporary file, and so does an interrupt of the process
// (platform/interrupt.hpp). An output path that is a symbolic link keeps its
// link: the file it names is replaced. An existing output that is not a
// regular file (/dev/null, a FIFO, a character device) is written directly,
// as it is.
//
// An existing output file is held under an exclusive lock from create()
// until it has been replaced, so a second conversion to the same path is
// refused while one runs; and as each run writes a file of its own, two runs
// never mix their bytes in one file.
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

  // Opens the output for `path` as above. Fails, leaving nothing behind,
  // when the temporary file cannot be created (a missing folder, access
  // denied), when `path` names a folder, or when another process holds the
  // existing file locked ("the file is locked by another process"). The
  // error carries the system's reason.
  static Result<OutputFile> create(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Releases the file without writing what is still buffered; a temporary
  // file not yet put in place is removed.
  ~OutputFile();

  // Appends bytes; large writes bypass the buffer.
  Status write(std::string_view bytes);

  // Bytes written so far, buffered ones included.
  std::uint64_t position() const { return position_; }

  // Writes what is buffered, closes the file and, for a temporary file,
  // makes it durable and renames it over the output path. On failure the
  // temporary file is removed and the output path keeps what it had.
  Status close();

  // The temporary name used for the output at `path` (exposed for tests):
  // in the folder of `path`, whose components end at any of `separators`,
  // ".<name>.gridpack-<process_id>-<random as hex>.tmp", the name cut to at
  // most 100 bytes on a UTF-8 character boundary.
  static std::string temporary_path_for(std::string_view path, std::string_view separators,
                                        std::uint64_t process_id, std::uint64_t random);

 private:
  // The system's identifier of an open file (a descriptor or a handle),
  // held in an integer wide enough for either.
  using NativeFile = std::intptr_t;
  static constexpr NativeFile kNoFile = -1;

  // What opening the output gave: the file written, the lock held on the
  // existing output (or none), and, when writing under a temporary name,
  // that name and the path it replaces.
  struct Opened {
    NativeFile file = kNoFile;
    NativeFile lock = kNoFile;
    std::string temporary_path;  // Empty when writing the output directly.
    std::string final_path;
  };

  explicit OutputFile(Opened opened);
  Status flush_buffer();
  void release();  // Closes the file and the lock; removes an unplaced temporary file.

  // The calls into the system, one implementation per system. Paths are
  // UTF-8 (WTF-8 on Windows, where they may hold unpaired surrogates).
  static Result<Opened> open_native(const std::string& path);
  static Status write_native(NativeFile file, std::string_view bytes);  // All of it.
  static Status sync_native(NativeFile file);                            // Bytes to the disk.
  static Status close_native(NativeFile file);
  // Renames `from` over `to` in one step and makes the rename durable.
  static Status replace_native(const std::string& from, const std::string& to);
  static void remove_native(const std::string& path);

  NativeFile file_ = kNoFile;
  NativeFile lock_ = kNoFile;
  std::string temporary_path_;
  std::string final_path_;
  std::string buffer_;
  std::uint64_t position_ = 0;
};

}  // namespace gridpack
