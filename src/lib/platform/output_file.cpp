#include "platform/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace gridpack {
namespace {

Error system_error(int err) { return Error(std::strerror(err)); }

}  // namespace

Result<OutputFile> OutputFile::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return gridpack::unexpected(system_error(errno));
  return OutputFile(fd);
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
