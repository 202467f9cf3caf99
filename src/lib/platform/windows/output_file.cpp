// The output file's system calls on Windows. Paths are WTF-8 and opened
// through the wide API, so any name Windows accepts works.
#include <windows.h>

#include <algorithm>

#include "platform/output_file.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wtf8.hpp"

namespace gridpack {

Result<OutputFile::NativeFile> OutputFile::open_native(const std::string& path) {
  const std::wstring wide = windows::utf16_from_wtf8(path);
  // Sharing only reading keeps any other writer out while the file is open,
  // the exclusive lock of this system. The file is opened without
  // truncation and cut only once that open succeeded, so a second
  // conversion to the same path leaves the first one's file alone.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
      return fail("the file is locked by another process");
    }
    return windows::system_failure(code);
  }
  // Only a disk file has a length to cut (an output of NUL has none).
  if (::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
    const DWORD code = ::GetLastError();
    ::CloseHandle(file);
    return windows::system_failure(code);
  }
  return reinterpret_cast<NativeFile>(file);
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

Status OutputFile::close_native(NativeFile file) {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(file))) {
    return windows::system_failure(::GetLastError());
  }
  return {};
}

}  // namespace gridpack
