// The output file's system calls on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "platform/interrupt.hpp"
#include "platform/output_file.hpp"

namespace gridpack {
namespace {

gridpack::unexpected<Error> system_failure(int err) { return fail(std::strerror(err)); }

// Takes the exclusive lock on the open `fd`. A file system without locks
// (ENOLCK, EOPNOTSUPP) still takes the output, as it did before locking
// existed.
Status lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return fail("the file is locked by another process");
  }
  return {};
}

// The path whose file a symbolic link at `path` names; `path` itself when
// it is no link, or a link that names nothing yet.
std::string followed(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target(real);
  std::free(real);
  return target;
}

// Writes straight into an existing output that is not a regular file.
Result<int> open_directly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return system_failure(errno);
  if (Status locked = lock(fd); !locked) {
    ::close(fd);
    return gridpack::unexpected(std::move(locked.error()));
  }
  return fd;
}

}  // namespace

Result<OutputFile::Opened> OutputFile::open_native(const std::string& path) {
  Opened opened;
  opened.final_path = followed(path);
  mode_t mode = 0666;  // Narrowed by the umask, as for any new file.
  struct stat status {};
  const bool exists = ::stat(opened.final_path.c_str(), &status) == 0;
  // A name the system cannot take (too long, a file where a folder should
  // be) is refused now, not by the rename once the file is written.
  if (!exists && errno != ENOENT) return system_failure(errno);
  if (exists) {
    if (S_ISDIR(status.st_mode)) return system_failure(EISDIR);
    if (!S_ISREG(status.st_mode)) {
      GRIDPACK_ASSIGN_OR_RETURN(const int fd, open_directly(opened.final_path));
      return Opened{fd, kNoFile, {}, {}};
    }
    // The lock is on the file being replaced: a second conversion to the
    // same path finds it held and stops before writing anything.
    int held = ::open(opened.final_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0 && errno == EACCES) held = ::open(opened.final_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (held < 0) return system_failure(errno);
    if (Status locked = lock(held); !locked) {
      ::close(held);
      return gridpack::unexpected(std::move(locked.error()));
    }
    opened.lock = held;
    mode = status.st_mode & 07777;  // The replacement keeps the file's permissions.
  }

  std::random_device entropy;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t random = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::string temporary =
        temporary_path_for(opened.final_path, "/", static_cast<std::uint64_t>(::getpid()), random);
    remove_on_interrupt(temporary);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (mode != 0666) (void)::fchmod(fd, mode);
      opened.file = fd;
      opened.temporary_path = std::move(temporary);
      return opened;
    }
    const int err = errno;
    keep_on_interrupt();
    if (err != EEXIST || attempt == 8) {
      if (opened.lock != kNoFile) ::close(static_cast<int>(opened.lock));
      return system_failure(err);
    }
  }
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

Status OutputFile::sync_native(NativeFile file) {
  if (::fsync(static_cast<int>(file)) != 0 && errno != EINVAL && errno != EROFS) return system_failure(errno);
  return {};
}

Status OutputFile::close_native(NativeFile file) {
  if (::close(static_cast<int>(file)) != 0) return system_failure(errno);
  return {};
}

Status OutputFile::replace_native(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return system_failure(errno);
  // The new name is durable once the folder is synced; a folder that
  // cannot be opened or synced leaves it to the file system.
  const std::size_t cut = to.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : to.substr(0, cut);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
  return {};
}

void OutputFile::remove_native(const std::string& path) { (void)::unlink(path.c_str()); }

}  // namespace gridpack
