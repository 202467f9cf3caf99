// The output file, with an 8 KiB buffer in front of it, put in place whole
// or not at all.
//
// A regular file, or a path where nothing exists yet, is written under a
// temporary name in the output's own folder,
// ".<name>.gridpack-<process id>-<random>.tmp", created exclusively (never
// through an existing file or link), and close() renames it over the output
// path once its bytes have reached the disk. Until then the file at the path
// is untouched; an OutputFile dropped without close(), or a close() that
// fails, removes the temporary file; a watch given to create() is told
// about the temporary file (platform/temporary_file_watch.hpp), which is
// how the program has an interrupt remove it (platform/interrupt.hpp). An output path that is a symbolic link keeps its
// link: the file it names is replaced. An existing output that is not a
// regular file (/dev/null, a FIFO, a character device) is written directly,
// as it is.
//
// Each temporary file is held under an exclusive lock (flock on POSIX
// systems, a byte-range lock on Windows) for as long as it exists, the
// rename included. After creating and locking its own, create() looks at
// the other temporary files of the same output name in the folder: one
// that is locked belongs to a conversion to the same path that is running
// now, here or on another machine sharing the folder, and the new one is
// refused ("the file is locked by another process"), its own temporary file
// removed; one that is not locked is what a killed run (SIGKILL, a power
// cut) left, and is removed, its path reported by removed_leftovers(). Two
// conversions that start at the same moment may both be refused; two never
// both succeed. Names cut to 100 bytes (see temporary_path_for) cannot tell
// apart outputs whose names share their first 100 bytes: such outputs are
// taken for one. A folder that cannot be listed, or a file system without
// locks, leaves the check out. An existing output file is also held under
// an exclusive lock from create() until it has been replaced. As each run
// writes a file of its own, two runs never mix their bytes in one file, and
// nothing ever appears at the output path but a whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "platform/temporary_file_watch.hpp"

namespace gridpack {

class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // The reason create() gives when another conversion holds the output.
  static constexpr const char* kLocked = "the file is locked by another process";

  // Opens the output for `path` as above. Fails, leaving nothing behind,
  // with "cannot create '<path>'" when `path` names a folder, lies in a
  // folder that does not exist, or another conversion holds the output or
  // its temporary file locked ("the file is locked by another process");
  // and with "cannot create a temporary file in '<folder>' beside '<path>'"
  // when the folder exists but the temporary file cannot be made there (a
  // folder the user cannot write, a read-only file system). Either error
  // wraps the system's reason. `watch`, when given, is told about the
  // temporary file from before it exists until it is gone or in place, and
  // must outlive the OutputFile.
  static Result<OutputFile> create(const std::string& path, TemporaryFileWatch* watch = nullptr);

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

  // The temporary files of killed runs to the same output that create()
  // removed, as paths, in name order.
  const std::vector<std::string>& removed_leftovers() const { return removed_leftovers_; }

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
  // that name, a second handle on it that holds its lock until it is
  // gone, and the path it replaces.
  struct Opened {
    NativeFile file = kNoFile;
    NativeFile lock = kNoFile;
    NativeFile temporary_lock = kNoFile;
    std::string temporary_path;  // Empty when writing the output directly.
    std::string final_path;
    TemporaryFileWatch::Registration registration = -1;  // The temporary file's, with the watch.
  };

  // What claim_native found at the path of another temporary file.
  enum class Claim {
    held,     // Locked: a conversion that runs now holds it.
    removed,  // Not locked, and removed.
    left,     // Not a file of ours to judge (gone, unreadable, no locks): left as it is.
  };

  OutputFile(Opened opened, TemporaryFileWatch& watch);
  Status flush_buffer();
  void release();  // Closes the file and the locks; removes an unplaced temporary file.
  // The check of the other temporary files of the output, described above.
  Status clear_other_temporaries(const std::string& path);

  // The failures of create(): for the output at `path`, and for the
  // temporary file beside the output at `final_path`.
  static Error cannot_create(std::string_view path, Error reason);
  static Error cannot_create_temporary(std::string_view final_path, Error reason);
  // The folder of `path` as a path of its own: "." for a bare name, the
  // root kept ("/", "C:\\").
  static std::string folder_of(std::string_view path);
  // The folder part of the temporary names for `path`, separator
  // included, and their first characters in it: ".<name>.gridpack-".
  struct TemporaryName {
    std::string_view folder;
    std::string prefix;
  };
  static TemporaryName temporary_name_for(std::string_view path, std::string_view separators);
  // Whether `name` is a temporary name that begins with `prefix`: then a
  // process id, "-", 16 hexadecimal digits and ".tmp".
  static bool is_temporary_name(std::string_view name, std::string_view prefix);

  // The calls into the system, one implementation per system. Paths are
  // UTF-8 (WTF-8 on Windows, where they may hold unpaired surrogates).
  // The temporary file is reported to `watch` (never null) before it is
  // created, and as gone when its creation fails.
  static Result<Opened> open_native(const std::string& path, TemporaryFileWatch& watch);
  static Status write_native(NativeFile file, std::string_view bytes);  // All of it.
  static Status sync_native(NativeFile file);                            // Bytes to the disk.
  static Status close_native(NativeFile file);
  // Renames `from` over `to` in one step and makes the rename durable.
  static Status replace_native(const std::string& from, const std::string& to);
  static void remove_native(const std::string& path);
  // The names in `folder` (a folder part as temporary_name_for gives it,
  // possibly empty for the current folder).
  static Result<std::vector<std::string>> list_native(const std::string& folder);
  // Takes the lock of the temporary file at `path` and, when it was free,
  // removes that very file while holding it.
  static Claim claim_native(const std::string& path);
  // The separators of path components on this system.
  static const std::string_view kSeparators;

  NativeFile file_ = kNoFile;
  NativeFile lock_ = kNoFile;
  NativeFile temporary_lock_ = kNoFile;
  std::string temporary_path_;
  std::string final_path_;
  std::string buffer_;
  std::uint64_t position_ = 0;
  std::vector<std::string> removed_leftovers_;
  TemporaryFileWatch* watch_;  // Never null: a watch that does nothing when none was given.
  TemporaryFileWatch::Registration registration_ = -1;
};

}  // namespace gridpack
