// The output file's system calls on Windows. Paths are WTF-8 and opened
// through the wide API, so any name Windows accepts works.
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_file.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wtf8.hpp"

namespace gridpack {
namespace {

gridpack::unexpected<Error> open_failure(DWORD code) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    return fail(OutputFile::kLocked);
  }
  return windows::system_failure(code);
}

// The error of a failed result.
Error reason(gridpack::unexpected<Error> failure) { return std::move(failure).error(); }

// The byte a temporary file's lock covers: one far past any data, so that
// the lock never stands in the way of reading or writing the file.
OVERLAPPED lock_position() {
  OVERLAPPED position{};
  position.OffsetHigh = 0x40000000;
  return position;
}

// Takes the exclusive lock on `file` without waiting: false when another
// handle holds it.
bool take_lock(HANDLE file, DWORD& code) {
  OVERLAPPED position = lock_position();
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position)) {
    return true;
  }
  code = ::GetLastError();
  return false;
}

// Takes the lock on a temporary file just created. False when another run,
// clearing killed runs' files, took it first: it holds the file, or has
// marked it for deletion already. A file system without locks keeps the
// file unlocked.
bool hold_new(HANDLE file) {
  DWORD code = 0;
  if (!take_lock(file, code)) return code != ERROR_LOCK_VIOLATION;
  FILE_STANDARD_INFO standard{};
  return !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
         !standard.DeletePending;
}

}  // namespace

const std::string_view OutputFile::kSeparators = "/\\:";

Result<OutputFile::Opened> OutputFile::open_native(const std::string& path, TemporaryFileWatch& watch) {
  const auto failed = [&path](Error cause) {
    return unexpected<Error>(cannot_create(path, std::move(cause)));
  };
  Opened opened;
  opened.final_path = path;
  // An existing output is opened for writing while sharing only reading and
  // deletion: any other writer is kept out (the exclusive lock of this
  // system), and the file is not cut. A device (NUL, CON) is written
  // through this very handle.
  const std::wstring wide = windows::utf16_from_wtf8(path);
  const HANDLE existing = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return failed(reason(open_failure(code)));
    }
  } else if (::GetFileType(existing) != FILE_TYPE_DISK) {
    return Opened{reinterpret_cast<NativeFile>(existing), kNoFile, kNoFile, {}, {}};
  } else {
    opened.lock = reinterpret_cast<NativeFile>(existing);
  }

  std::random_device entropy;
  for (int attempt = 0;; ++attempt) {
    const std::uint64_t random = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::string temporary = temporary_path_for(path, kSeparators, ::GetCurrentProcessId(), random);
    const TemporaryFileWatch::Registration registration = watch.creating(temporary);
    // Delete sharing lets an interrupt remove the file while it is open,
    // and the rename put it in place while its lock is still held.
    HANDLE file = ::CreateFileW(windows::utf16_from_wtf8(temporary).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD code = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (file != INVALID_HANDLE_VALUE && !hold_new(file)) {
      // Taken by a run clearing killed runs' files, which removes it.
      ::CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
      code = ERROR_LOCK_VIOLATION;
    }
    if (file != INVALID_HANDLE_VALUE) {
      // A second handle on the same open file keeps the lock while the
      // first is closed and the file renamed.
      HANDLE lock_holder = nullptr;
      if (::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &lock_holder, 0, FALSE,
                            DUPLICATE_SAME_ACCESS)) {
        opened.file = reinterpret_cast<NativeFile>(file);
        opened.temporary_lock = reinterpret_cast<NativeFile>(lock_holder);
        opened.temporary_path = std::move(temporary);
        opened.registration = registration;
        return opened;
      }
      code = ::GetLastError();
      FILE_DISPOSITION_INFO disposition{TRUE};
      (void)::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
      ::CloseHandle(file);
    }
    watch.gone(registration);
    if ((code != ERROR_FILE_EXISTS && code != ERROR_LOCK_VIOLATION) || attempt == 8) {
      if (opened.lock != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(opened.lock));
      if (code == ERROR_LOCK_VIOLATION) return failed(Error(kLocked));
      // A folder that is not there is the output path's failure; any other
      // is the temporary file's.
      if (code == ERROR_PATH_NOT_FOUND) return failed(reason(windows::system_failure(code)));
      return unexpected<Error>(cannot_create_temporary(path, reason(windows::system_failure(code))));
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

Result<std::vector<std::string>> OutputFile::list_native(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((windows::utf16_from_wtf8(folder) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return windows::system_failure(::GetLastError());
  std::vector<std::string> names;
  do {
    names.push_back(windows::wtf8_from_utf16(found.cFileName));
  } while (::FindNextFileW(search, &found));
  const DWORD code = ::GetLastError();
  ::FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return windows::system_failure(code);
  return names;
}

OutputFile::Claim OutputFile::claim_native(const std::string& path) {
  // Opened with delete access, sharing everything, so that the very file
  // held is the one removed; a link is opened as itself, and left.
  const HANDLE file = ::CreateFileW(windows::utf16_from_wtf8(path).c_str(), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Claim::left;
  Claim claim = Claim::left;
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
    DWORD code = 0;
    if (!take_lock(file, code)) {
      if (code == ERROR_LOCK_VIOLATION) claim = Claim::held;
    } else {
      FILE_DISPOSITION_INFO disposition{TRUE};
      if (::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        claim = Claim::removed;
      }
    }
  }
  ::CloseHandle(file);  // The file goes with the last handle on it.
  return claim;
}

}  // namespace gridpack
