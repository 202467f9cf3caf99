// The output file's system calls on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/output_file.hpp"

namespace gridpack {
namespace {

gridpack::unexpected<Error> system_failure(int err) { return fail(std::strerror(err)); }

// Takes the exclusive lock on the open `fd`, then cuts a regular file to
// nothing.
Status lock_and_truncate(int fd) {
  // A file system without locks (ENOLCK, EOPNOTSUPP) still takes the
  // output, as it did before locking existed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return fail("the file is locked by another process");
  }
  // Only a regular file has a length to cut (an output of /dev/null has none).
  struct stat status {};
  if (::fstat(fd, &status) != 0) return system_failure(errno);
  if (S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) return system_failure(errno);
  return {};
}

}  // namespace

Result<OutputFile::NativeFile> OutputFile::open_native(const std::string& path) {
  // Truncating only once the lock is held keeps a second conversion to the
  // same path from destroying the file the first one is writing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return system_failure(errno);
  if (Status locked = lock_and_truncate(fd); !locked) {
    ::close(fd);
    return gridpack::unexpected(std::move(locked.error()));
  }
  return NativeFile{fd};
}

Status OutputFile::write_native(NativeFile file, std::string_view bytes) {
  const int fd = static_cast<int>(file);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status OutputFile::close_native(NativeFile file) {
  if (::close(static_cast<int>(file)) != 0) return system_failure(errno);
  return {};
}

}  // namespace gridpack
