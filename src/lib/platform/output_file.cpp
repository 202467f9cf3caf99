#include "platform/output_file.hpp"

#include <charconv>
#include <utility>

#include "core/utf8.hpp"
#include "platform/interrupt.hpp"

namespace gridpack {
namespace {

// Long enough to tell the output apart, short enough that the temporary
// name stays within the 255 bytes a name may have.
constexpr std::size_t kMaxNameInTemporary = 100;

}  // namespace

std::string OutputFile::temporary_path_for(std::string_view path, std::string_view separators,
                                           std::uint64_t process_id, std::uint64_t random) {
  const std::size_t cut = path.find_last_of(separators);
  const std::string_view folder = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (name.size() > kMaxNameInTemporary) {
    std::size_t end = kMaxNameInTemporary;
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name = name.substr(0, end);
  }
  char id[20];
  const std::string_view id_text(id, static_cast<std::size_t>(std::to_chars(id, id + sizeof id, process_id).ptr - id));
  char hex[16];
  for (std::size_t i = 0; i < sizeof hex; ++i) hex[i] = "0123456789abcdef"[(random >> (60 - 4 * i)) & 0xF];
  std::string path_text;
  path_text.reserve(folder.size() + name.size() + id_text.size() + sizeof hex + 20);
  path_text.append(folder).append(".").append(name).append(".gridpack-").append(id_text).append("-");
  path_text.append(hex, sizeof hex).append(".tmp");
  return path_text;
}

Result<OutputFile> OutputFile::create(const std::string& path) {
  GRIDPACK_ASSIGN_OR_RETURN(Opened opened, open_native(path));
  return OutputFile(std::move(opened));
}

OutputFile::OutputFile(Opened opened)
    : file_(opened.file),
      lock_(opened.lock),
      temporary_path_(std::move(opened.temporary_path)),
      final_path_(std::move(opened.final_path)) {
  buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, kNoFile)),
      lock_(std::exchange(other.lock_, kNoFile)),
      temporary_path_(std::exchange(other.temporary_path_, std::string())),
      final_path_(std::move(other.final_path_)),
      buffer_(std::move(other.buffer_)),
      position_(other.position_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::exchange(other.file_, kNoFile);
    lock_ = std::exchange(other.lock_, kNoFile);
    temporary_path_ = std::exchange(other.temporary_path_, std::string());
    final_path_ = std::move(other.final_path_);
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
  }
  return *this;
}

OutputFile::~OutputFile() { release(); }

void OutputFile::release() {
  if (file_ != kNoFile) (void)close_native(std::exchange(file_, kNoFile));
  if (!temporary_path_.empty()) {
    remove_native(temporary_path_);
    keep_on_interrupt();
    temporary_path_.clear();
  }
  if (lock_ != kNoFile) (void)close_native(std::exchange(lock_, kNoFile));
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
  Status status = flush_buffer();
  // Synced before the rename: after a crash the output path holds either
  // the old file or the whole new one.
  if (status && !temporary_path_.empty()) status = sync_native(file_);
  Status closed = close_native(std::exchange(file_, kNoFile));
  if (status && !closed) status = std::move(closed);
  if (!temporary_path_.empty()) {
    // The lock goes first: some systems refuse to replace a file that is
    // open, and the rename is atomic either way.
    if (lock_ != kNoFile) (void)close_native(std::exchange(lock_, kNoFile));
    if (status) {
      status = with_context(replace_native(temporary_path_, final_path_),
                            "cannot put the finished file at '" + to_display_text(final_path_) + "'");
    }
    if (status) {
      keep_on_interrupt();
      temporary_path_.clear();
    }
  }
  release();
  return status;
}

}  // namespace gridpack
