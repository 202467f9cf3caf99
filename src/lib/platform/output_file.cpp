#include "platform/output_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace gridpack {
namespace {

Error system_error(int err) { return Error(std::strerror(err)); }

}  // namespace

Result<OutputFile> OutputFile::create(const std::string& path) {
  // Truncating only once the lock is held keeps a second conversion to the
  // same path from destroying the file the first one is writing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return gridpack::unexpected(system_error(errno));
  OutputFile file(fd);
  // A file system without locks (ENOLCK, EOPNOTSUPP) still takes the
  // output, as it did before locking existed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return fail("the file is locked by another process");
  }
  // Only a regular file has a length to cut (an output of /dev/null has none).
  struct stat status {};
  if (::fstat(fd, &status) != 0) return gridpack::unexpected(system_error(errno));
  if (S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) return gridpack::unexpected(system_error(errno));
  return file;
}

OutputFile::OutputFile(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      position_(other.position_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status OutputFile::write_through(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return gridpack::unexpected(system_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status OutputFile::flush_buffer() {
  auto status = write_through(buffer_);
  buffer_.clear();
  return status;
}

Status OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail("File is closed");
  position_ += bytes.size();
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  GRIDPACK_TRY(flush_buffer());
  if (bytes.size() >= kBufferSize) return write_through(bytes);
  buffer_.append(bytes);
  return {};
}

Status OutputFile::close() {
  if (fd_ < 0) return fail("File is closed");
  auto status = flush_buffer();
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && status) return gridpack::unexpected(system_error(errno));
  return status;
}

}  // namespace gridpack
