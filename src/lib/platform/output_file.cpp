/*
 * Carries an output from create() through write() to close(), with the system's part left to the
 * *_native functions. create() opens the file and, when it has a temporary name, looks for other
 * temporary files of the same output; write() gathers small pieces in buffer_; close() flushes,
 * syncs, closes and renames, in that order. The destructor, move assignment and close() all end in
 * release(), where a temporary_path_ still set means that the file was not put in place and must
 * be removed.
 */
#include "platform/output_file.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/utf8.hpp"

namespace gridpack {
namespace {

// Long enough to tell the output apart, short enough that the temporary
// name stays within the 255 bytes a name may have.
constexpr std::size_t kMaxNameInTemporary = 100;

// The random part of a temporary name: 64 bits in hexadecimal.
constexpr std::size_t kRandomDigits = 16;

// The watch of an output file made without one.
class NoWatch final : public TemporaryFileWatch {
 public:
  Registration creating(const std::string&) override { return -1; }
  void renaming(Registration) override {}
  void placed(Registration) override {}
  void gone(Registration) override {}
};

NoWatch no_watch;

}  // namespace

OutputFile::TemporaryName OutputFile::temporary_name_for(std::string_view path, std::string_view separators) {
  const std::size_t cut = path.find_last_of(separators);
  // The separator stays with the folder, so a name can be appended as it is; a bare name gives an
  // empty folder.
  const std::string_view folder =
      cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (name.size() > kMaxNameInTemporary) {
    // name[end] is the first byte cut off: if byte 100 continues a character begun at byte 99, end
    // drops to 99 and that character goes whole.
    std::size_t end = kMaxNameInTemporary;
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name = name.substr(0, end);
  }
  std::string prefix;
  prefix.reserve(name.size() + 11);
  prefix.append(".").append(name).append(".gridpack-");
  // The folder is a view into `path`, so the result must not outlive the caller's string.
  return {folder, std::move(prefix)};
}

std::string OutputFile::temporary_path_for(std::string_view path, std::string_view separators,
                                           std::uint64_t process_id, std::uint64_t random) {
  const TemporaryName parts = temporary_name_for(path, separators);
  // The largest 64-bit number has 20 digits, so to_chars cannot run out of room.
  char id[20];
  const std::string_view id_text(
      id, static_cast<std::size_t>(std::to_chars(id, id + sizeof id, process_id).ptr - id));
  char hex[kRandomDigits];
  // Highest four bits first, leading zeros kept: 0x2a ends in "002a" and still fills the 16 digits
  // that is_temporary_name() demands.
  for (std::size_t i = 0; i < sizeof hex; ++i) hex[i] = "0123456789abcdef"[(random >> (60 - 4 * i)) & 0xF];
  std::string path_text;
  path_text.reserve(parts.folder.size() + parts.prefix.size() + id_text.size() + sizeof hex + 6);
  path_text.append(parts.folder).append(parts.prefix).append(id_text).append("-");
  path_text.append(hex, sizeof hex).append(".tmp");
  return path_text;
}

bool OutputFile::is_temporary_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return false;
  // The length cannot wrap: a prefix from temporary_name_for() ends in "-", which ".tmp" does not
  // contain, so the two cannot overlap in `name`.
  name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != kRandomDigits) return false;
  const auto all_of = [](std::string_view text, std::string_view digits) {
    return text.find_first_not_of(digits) == std::string_view::npos;
  };
  return all_of(name.substr(0, dash), "0123456789") && all_of(name.substr(dash + 1), "0123456789abcdef");
}

std::string OutputFile::folder_of(std::string_view path) {
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string_view::npos) return ".";
  std::string_view folder = path.substr(0, cut + 1);
  // The separator goes, unless it is all there is of a root: "/", "C:\",
  // or a drive's current folder ("C:").
  const bool drives = kSeparators.find(':') != std::string_view::npos;
  // With drives, "C:\a" gives the folder "C:\", kept for the colon before its last byte, while
  // "C:\b\a" gives "C:\b". The size is tested first, so size() - 2 cannot wrap.
  const bool root =
      folder.size() == 1 || (drives && (folder.back() == ':' || folder[folder.size() - 2] == ':'));
  if (!root) folder.remove_suffix(1);
  return std::string(folder);
}

Error OutputFile::cannot_create(std::string_view path, Error reason) {
  return Error("cannot create '" + to_display_text(path) + "'", std::move(reason));
}

Error OutputFile::cannot_create_temporary(std::string_view final_path, Error reason) {
  return Error("cannot create a temporary file in '" + to_display_text(folder_of(final_path)) + "' beside '" +
                   to_display_text(final_path) + "'",
               std::move(reason));
}

Result<OutputFile> OutputFile::create(const std::string& path, TemporaryFileWatch* watch) {
  TemporaryFileWatch& told = watch != nullptr ? *watch : no_watch;
  GRIDPACK_ASSIGN_OR_RETURN(Opened opened, open_native(path, told));
  OutputFile file(std::move(opened), told);
  // Looks only once its own temporary file exists, so that of two runs starting together at least
  // one sees the other. On failure `file` is destroyed, which removes that temporary file.
  if (!file.temporary_path_.empty()) GRIDPACK_TRY(file.clear_other_temporaries(path));
  return file;
}

Status OutputFile::clear_other_temporaries(const std::string& path) {
  const TemporaryName parts = temporary_name_for(final_path_, kSeparators);
  Result<std::vector<std::string>> names = list_native(std::string(parts.folder));
  if (!names) return {};
  std::sort(names->begin(), names->end());
  const std::string_view own_name = std::string_view(temporary_path_).substr(parts.folder.size());
  for (const std::string& name : *names) {
    if (name == own_name || !is_temporary_name(name, parts.prefix)) continue;
    std::string other = std::string(parts.folder) + name;
    switch (claim_native(other)) {
      // Names the path the caller gave, not final_path_, which may differ. Leftovers removed
      // earlier in the loop stay removed.
      case Claim::held: return unexpected<Error>(cannot_create(path, Error(kLocked)));
      case Claim::removed: removed_leftovers_.push_back(std::move(other)); break;
      case Claim::left: break;
    }
  }
  return {};
}

OutputFile::OutputFile(Opened opened, TemporaryFileWatch& watch)
    : file_(opened.file),
      lock_(opened.lock),
      temporary_lock_(opened.temporary_lock),
      temporary_path_(std::move(opened.temporary_path)),
      final_path_(std::move(opened.final_path)),
      watch_(&watch),
      registration_(opened.registration) {
  // write() never fills the buffer past kBufferSize, so it does not need to grow later.
  buffer_.reserve(kBufferSize);
}

// Whatever release() acts on is emptied in `other`, or its destructor would close these files and
// delete the temporary one. The path is exchanged because a moved-from string need not be empty.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, kNoFile)),
      lock_(std::exchange(other.lock_, kNoFile)),
      temporary_lock_(std::exchange(other.temporary_lock_, kNoFile)),
      temporary_path_(std::exchange(other.temporary_path_, std::string())),
      final_path_(std::move(other.final_path_)),
      buffer_(std::move(other.buffer_)),
      position_(other.position_),
      removed_leftovers_(std::move(other.removed_leftovers_)),
      watch_(other.watch_),
      registration_(std::exchange(other.registration_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::exchange(other.file_, kNoFile);
    lock_ = std::exchange(other.lock_, kNoFile);
    temporary_lock_ = std::exchange(other.temporary_lock_, kNoFile);
    temporary_path_ = std::exchange(other.temporary_path_, std::string());
    final_path_ = std::move(other.final_path_);
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
    removed_leftovers_ = std::move(other.removed_leftovers_);
    watch_ = other.watch_;
    registration_ = std::exchange(other.registration_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() { release(); }

// Each handle and the path are reset as they are dealt with, so a second call does nothing. The
// watch hears of the removal only afterwards, and so covers the file until then.
void OutputFile::release() {
  if (file_ != kNoFile) (void)close_native(std::exchange(file_, kNoFile));
  if (!temporary_path_.empty()) {
    remove_native(temporary_path_);
    watch_->gone(std::exchange(registration_, -1));
    temporary_path_.clear();
  }
  // Released once the file is gone or in place: until then another run
  // finds it held.
  if (temporary_lock_ != kNoFile) (void)close_native(std::exchange(temporary_lock_, kNoFile));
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
  // With 8000 bytes buffered, 192 more still fit; 193 cause a flush first and are then buffered
  // alone.
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  GRIDPACK_TRY(flush_buffer());
  // The buffer has just been emptied, so writing directly keeps the bytes in order.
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
  // Closed even when the flush or sync failed; the first failure is the one reported.
  Status closed = close_native(std::exchange(file_, kNoFile));
  if (status && !closed) status = std::move(closed);
  if (!temporary_path_.empty()) {
    // The existing output's lock goes first: some systems refuse to replace
    // a file that is open, and the rename is atomic either way. The
    // temporary file's lock stays through the rename, so that no other run
    // finds it free and takes it for a killed run's.
    if (lock_ != kNoFile) (void)close_native(std::exchange(lock_, kNoFile));
    if (status) {
      // Told before the rename, since from here on a missing temporary file can mean that it has
      // reached the output path.
      watch_->renaming(registration_);
      status = with_context(replace_native(temporary_path_, final_path_),
                            "cannot put the finished file at '" + to_display_text(final_path_) + "'");
    }
    if (status) {
      watch_->placed(std::exchange(registration_, -1));
      // Keeps release() from removing a name that is no longer this object's; after a failure the
      // path stays set and the file is removed there.
      temporary_path_.clear();
    }
  }
  release();
  return status;
}

}  // namespace gridpack
