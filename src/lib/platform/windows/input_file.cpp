// Reading the input file on Windows: ReadFile with the offset in an
// OVERLAPPED structure, on a handle opened for synchronous reads, so each
// read names its own offset and threads can read the one handle side by
// side. Paths are WTF-8 and opened through the wide API.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/input_file.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wtf8.hpp"

namespace gridpack {

Result<std::unique_ptr<InputFile>> InputFile::open(const std::string& path) {
  const std::wstring wide = windows::utf16_from_wtf8(path);
  // Backup semantics let a folder open too, so that it is reported as not a
  // file rather than as access denied.
  const HANDLE file = ::CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return windows::system_failure(::GetLastError());

  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    return windows::system_failure(error);
  }
  if (::GetFileType(file) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(file);
    return fail("Not a regular file");
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return std::unique_ptr<InputFile>(new InputFile(reinterpret_cast<std::intptr_t>(file), size));
}

InputFile::~InputFile() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

Status InputFile::read_at(std::uint64_t offset, std::span<char> out) const {
  constexpr std::size_t kMaxCall = std::size_t{1} << 30;  // ReadFile counts in 32 bits.
  while (!out.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(out.size(), kMaxCall));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), out.data(), want, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) return fail(std::string(kInputChangedMessage));
      return windows::system_failure(error);
    }
    if (got == 0) return fail(std::string(kInputChangedMessage));
    out = out.subspan(got);
    offset += got;
  }
  return {};
}

}  // namespace gridpack
