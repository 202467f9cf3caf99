// The output file's system calls on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "platform/output_file.hpp"

namespace gridpack {
namespace {

gridpack::unexpected<Error> system_failure(int err) { return fail(std::strerror(err)); }

// Takes the exclusive lock on the open `fd`. A file system without locks
// (ENOLCK, EOPNOTSUPP) still takes the output, as it did before locking
// existed.
Status lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return fail(OutputFile::kLocked);
  }
  return {};
}

// Takes the exclusive lock on a temporary file just created as `fd`.
// False when another run, clearing killed runs' files, took it first: it
// holds the file, or has removed it already. A file system without locks
// keeps the file unlocked.
bool hold_new(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct stat status {};
  return ::fstat(fd, &status) != 0 || status.st_nlink > 0;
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

const std::string_view OutputFile::kSeparators = "/";

Result<OutputFile::Opened> OutputFile::open_native(const std::string& path, TemporaryFileWatch& watch) {
  const auto failed = [&path](Error reason) {
    return unexpected<Error>(cannot_create(path, std::move(reason)));
  };
  const auto system_error = [](int err) { return Error(std::strerror(err)); };
  Opened opened;
  opened.final_path = followed(path);
  mode_t mode = 0666;  // Narrowed by the umask, as for any new file.
  struct stat status {};
  const bool exists = ::stat(opened.final_path.c_str(), &status) == 0;
  // A name the system cannot take (too long, a file where a folder should
  // be) is refused now, not by the rename once the file is written.
  if (!exists && errno != ENOENT) return failed(system_error(errno));
  if (exists) {
    if (S_ISDIR(status.st_mode)) return failed(system_error(EISDIR));
    if (!S_ISREG(status.st_mode)) {
      auto fd = open_directly(opened.final_path);
      if (!fd) return failed(std::move(fd).error());
      return Opened{*fd, kNoFile, kNoFile, {}, {}};
    }
    // The lock is on the file being replaced: a second conversion to the
    // same path finds it held and stops before writing anything.
    int held = ::open(opened.final_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0 && errno == EACCES) held = ::open(opened.final_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (held < 0) return failed(system_error(errno));
    if (Status locked = lock(held); !locked) {
      ::close(held);
      return failed(std::move(locked).error());
    }
    opened.lock = held;
    mode = status.st_mode & 07777;  // The replacement keeps the file's permissions.
  }

  std::random_device entropy;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t random = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::string temporary =
        temporary_path_for(opened.final_path, kSeparators, static_cast<std::uint64_t>(::getpid()), random);
    const TemporaryFileWatch::Registration registration = watch.creating(temporary);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int err = fd >= 0 ? 0 : errno;
    if (fd >= 0 && !hold_new(fd)) {
      // Taken by a run clearing killed runs' files, which removes it.
      ::close(fd);
      fd = -1;
      err = EWOULDBLOCK;
    }
    if (fd >= 0) {
      // A second descriptor of the same open file keeps the lock while
      // the first is closed and the file renamed.
      const int lock_holder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (lock_holder >= 0) {
        if (mode != 0666) (void)::fchmod(fd, mode);
        opened.file = fd;
        opened.temporary_lock = lock_holder;
        opened.temporary_path = std::move(temporary);
        opened.registration = registration;
        return opened;
      }
      err = errno;
      ::unlink(temporary.c_str());
      ::close(fd);
    }
    watch.gone(registration);
    if ((err != EEXIST && err != EWOULDBLOCK) || attempt == 8) {
      if (opened.lock != kNoFile) ::close(static_cast<int>(opened.lock));
      if (err == EWOULDBLOCK) return failed(Error(kLocked));
      // A folder that is not there is the output path's failure; any other
      // is the temporary file's.
      if (err == ENOENT || err == ENOTDIR) return failed(system_error(err));
      return unexpected<Error>(cannot_create_temporary(opened.final_path, system_error(err)));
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
  const int fd = ::open(folder_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
  return {};
}

void OutputFile::remove_native(const std::string& path) { (void)::unlink(path.c_str()); }

Result<std::vector<std::string>> OutputFile::list_native(const std::string& folder) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return system_failure(errno);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  const int err = errno;
  ::closedir(listing);
  if (err != 0) return system_failure(err);
  return names;
}

OutputFile::Claim OutputFile::claim_native(const std::string& path) {
  // Never through a link, never blocking on a FIFO named like a temporary
  // file.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | kFlags);
  if (fd < 0) return Claim::left;
  Claim claim = Claim::left;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) claim = Claim::held;
  } else {
    // Removed while held, and only if the name still names the file held.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(path.c_str()) == 0) {
      claim = Claim::removed;
    }
  }
  ::close(fd);
  return claim;
}

}  // namespace gridpack
