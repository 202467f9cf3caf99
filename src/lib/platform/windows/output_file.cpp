// The output file's system calls on Windows. Paths are WTF-8 and opened
// through the wide API, so any name Windows accepts works.
#include <windows.h>

#include <algorithm>
#include <random>
#include <utility>

#include "platform/interrupt.hpp"
#include "platform/output_file.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wtf8.hpp"

namespace gridpack {
namespace {

gridpack::unexpected<Error> open_failure(DWORD code) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    return fail("the file is locked by another process");
  }
  return windows::system_failure(code);
}

}  // namespace

Result<OutputFile::Opened> OutputFile::open_native(const std::string& path) {
  Opened opened;
  opened.final_path = path;
  // An existing output is opened for writing while sharing only reading and
  // deletion: any other writer is kept out (the exclusive lock of this
  // system), and the file is not cut. A device (NUL, CON) is written
  // through this very handle.
  const std::wstring wide = windows::utf16_from_wtf8(path);
  const HANDLE existing = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return open_failure(code);
  } else if (::GetFileType(existing) != FILE_TYPE_DISK) {
    return Opened{reinterpret_cast<NativeFile>(existing), kNoFile, {}, {}};
  } else {
    opened.lock = reinterpret_cast<NativeFile>(existing);
  }

  std::random_device entropy;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t random = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::string temporary = temporary_path_for(path, "/\\:", ::GetCurrentProcessId(), random);
    remove_on_interrupt(temporary);
    // Delete sharing lets an interrupt remove the file while it is open.
    const HANDLE file =
        ::CreateFileW(windows::utf16_from_wtf8(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      opened.file = reinterpret_cast<NativeFile>(file);
      opened.temporary_path = std::move(temporary);
      return opened;
    }
    const DWORD code = ::GetLastError();
    keep_on_interrupt();
    if (code != ERROR_FILE_EXISTS || attempt == 8) {
      if (opened.lock != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(opened.lock));
      return windows::system_failure(code);
    }
  }
}

Status OutputFile::write_native(NativeFile file, std::string_view bytes) {
  const auto handle = reinterpret_cast<HANDLE>(file);
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return windows::system_failure(::GetLastError());
    }
    bytes.remove_prefix(written);
  }
  return {};
}

Status OutputFile::sync_native(NativeFile file) {
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(file))) return windows::system_failure(::GetLastError());
  return {};
}

Status OutputFile::close_native(NativeFile file) {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(file))) {
    return windows::system_failure(::GetLastError());
  }
  return {};
}

Status OutputFile::replace_native(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(windows::utf16_from_wtf8(from).c_str(), windows::utf16_from_wtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return open_failure(::GetLastError());
  }
  return {};
}

void OutputFile::remove_native(const std::string& path) {
  (void)::DeleteFileW(windows::utf16_from_wtf8(path).c_str());
}

}  // namespace gridpack
