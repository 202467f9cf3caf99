// The output file's system calls on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/output_file.hpp"

namespace gridpack {
namespace {

std::unexpected<Error> system_failure(int err) { return fail(std::strerror(err)); }

}  // namespace

Result<OutputFile::NativeFile> OutputFile::open_native(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_failure(errno);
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
