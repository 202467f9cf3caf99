#include "platform/output_file.hpp"

#include <utility>

namespace gridpack {

Result<OutputFile> OutputFile::create(const std::string& path) {
  GRIDPACK_ASSIGN_OR_RETURN(const NativeFile file, open_native(path));
  return OutputFile(file);
}

OutputFile::OutputFile(NativeFile file) : file_(file) { buffer_.reserve(kBufferSize); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, kNoFile)),
      buffer_(std::move(other.buffer_)),
      position_(other.position_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (file_ != kNoFile) (void)close_native(file_);
    file_ = std::exchange(other.file_, kNoFile);
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (file_ != kNoFile) (void)close_native(file_);
}

Status OutputFile::flush_buffer() {
  auto status = write_native(file_, buffer_);
  buffer_.clear();
  return status;
}

Status OutputFile::write(std::string_view bytes) {
  if (file_ == kNoFile) return fail("File is closed");
  position_ += bytes.size();
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  GRIDPACK_TRY(flush_buffer());
  if (bytes.size() >= kBufferSize) return write_native(file_, bytes);
  buffer_.append(bytes);
  return {};
}

Status OutputFile::close() {
  if (file_ == kNoFile) return fail("File is closed");
  auto status = flush_buffer();
  auto closed = close_native(std::exchange(file_, kNoFile));
  if (!closed && status) return closed;
  return status;
}

}  // namespace gridpack
