// Anonymous mappings marked for transparent huge pages.
#include "platform/system_memory.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace gridpack::system_memory {

char* allocate(std::size_t length) {
  // One unit more is mapped and the unaligned ends are given back.
  const std::size_t padded = length + kBlockUnit;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = start + padded - (aligned + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Advice only: without huge pages the buffer still works, with more faults.
  (void)::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(aligned);
}

void release(char* block, std::size_t length) { ::munmap(block, length); }

}  // namespace gridpack::system_memory
