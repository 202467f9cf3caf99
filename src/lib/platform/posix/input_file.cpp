// Reading the input file on POSIX systems, with pread: each read names its
// own offset, so the helper threads that inflate large parts read the one
// descriptor side by side without sharing a file position.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/input_file.hpp"

namespace gridpack {

Result<std::unique_ptr<InputFile>> InputFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(std::strerror(err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    // Opening a folder for reading succeeds here; the system's words for
    // what it is are those of a failed open.
    if (S_ISDIR(info.st_mode)) return fail(std::strerror(EISDIR));
    return fail("Not a regular file");
  }
  // Parts are read from start to end: the kernel may read further ahead.
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<InputFile>(new InputFile(fd, static_cast<std::uint64_t>(info.st_size)));
}

InputFile::~InputFile() { ::close(static_cast<int>(handle_)); }

Status InputFile::read_at(std::uint64_t offset, std::span<char> out) const {
  // One call moves at most about 2 GiB on Linux; larger spans take several.
  constexpr std::size_t kMaxCall = std::size_t{1} << 30;
  while (!out.empty()) {
    const std::size_t want = std::min(out.size(), kMaxCall);
    const ssize_t n = ::pread(static_cast<int>(handle_), out.data(), want, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) return fail(std::string(kInputChangedMessage));
    out = out.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace gridpack
