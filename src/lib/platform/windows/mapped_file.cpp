// Mapping input files on Windows. Paths are WTF-8 and opened through the
// wide API, so any name Windows accepts works.
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/utf8.hpp"
#include "platform/mapped_file.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wtf8.hpp"

namespace gridpack {
namespace {

// A mapping the system refuses for want of memory or address space is out
// of memory; any other refusal is the system's own reason.
gridpack::unexpected<Error> mapping_failure(DWORD code, const std::string& path, std::uint64_t size) {
  if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_COMMITMENT_LIMIT || code == ERROR_OUTOFMEMORY) {
    return unexpected<Error>(Error::out_of_memory(
        "mapping '" + to_display_text(path) + "' into memory (" + std::to_string(size) + " bytes)",
        windows::system_failure(code).error()));
  }
  return windows::system_failure(code);
}

// Closes a handle when it goes out of scope.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

// Removing pages from the working set keeps their contents (a later access
// brings them back), so this is safe for any memory, mapped or not.
void release_mapped_pages(std::string_view bytes) {
  if (bytes.empty()) return;
  // Fails with ERROR_NOT_LOCKED for pages never locked, after trimming them:
  // the documented way to let unlocked pages go.
  (void)::VirtualUnlock(const_cast<char*>(bytes.data()), bytes.size());
}

Result<MappedFile> MappedFile::open(const std::string& path) {
  const std::wstring wide = windows::utf16_from_wtf8(path);
  // Backup semantics let a folder open too, so that it is reported as not a
  // file rather than as access denied.
  const HANDLE file = ::CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return windows::system_failure(::GetLastError());
  const HandleCloser file_closer(file);

  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) {
    return windows::system_failure(::GetLastError());
  }
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail("Not a regular file");
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size == 0) return MappedFile(nullptr, 0);

  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return mapping_failure(::GetLastError(), path, size);
  const HandleCloser mapping_closer(mapping);
  // The view keeps the file and the mapping open after their handles close.
  void* data = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (data == nullptr) return mapping_failure(::GetLastError(), path, size);
  return MappedFile(data, static_cast<std::size_t>(size));
}

void MappedFile::unmap(void* data, std::size_t /*size*/) { ::UnmapViewOfFile(data); }

}  // namespace gridpack
