// Mapping input files on POSIX systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "platform/mapped_file.hpp"

namespace gridpack {
namespace {

// The live mappings, so that release_mapped_pages never drops pages of
// anything else: dropping anonymous pages would zero them.
struct MappingRegistry {
  std::mutex mutex;
  std::vector<std::string_view> mappings;
};

MappingRegistry& registry() {
  static MappingRegistry instance;
  return instance;
}

void register_mapping(const void* data, std::size_t size) {
  MappingRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  r.mappings.emplace_back(static_cast<const char*>(data), size);
}

void unregister_mapping(const void* data) {
  MappingRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.mappings, [&](std::string_view m) { return m.data() == data; });
}

}  // namespace

void release_mapped_pages(std::string_view bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()) / page * page;
  if (begin >= end) return;
  MappingRegistry& r = registry();
  // Held across madvise so the mapping cannot be unmapped meanwhile.
  std::lock_guard lock(r.mutex);
  const bool mapped = std::any_of(r.mappings.begin(), r.mappings.end(), [&](std::string_view m) {
    const auto first = reinterpret_cast<std::uintptr_t>(m.data());
    return begin >= first && end <= first + m.size();
  });
  // Never written (PROT_READ), so the pages are the file's: MADV_DONTNEED
  // only unmaps them and a later access reads them back.
  if (mapped) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

Result<MappedFile> MappedFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(std::strerror(err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    // Opening a folder for reading succeeds here; the system's words for
    // what it is are those of a failed open.
    if (S_ISDIR(info.st_mode)) return fail(std::strerror(EISDIR));
    return fail("Not a regular file");
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) {
    ::close(fd);
    return MappedFile(nullptr, 0);
  }
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int err = errno;
  ::close(fd);
  if (data == MAP_FAILED) {
    if (err == ENOMEM) {
      return unexpected<Error>(Error::out_of_memory(
          "mapping '" + to_display_text(path) + "' into memory (" + std::to_string(size) + " bytes)",
          Error(std::strerror(err))));
    }
    return fail(std::strerror(err));
  }
  ::madvise(data, size, MADV_SEQUENTIAL);
  register_mapping(data, size);
  return MappedFile(data, size);
}

void MappedFile::unmap(void* data, std::size_t size) {
  unregister_mapping(data);
  ::munmap(data, size);
}

}  // namespace gridpack
