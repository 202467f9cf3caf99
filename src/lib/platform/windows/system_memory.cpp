// Committed private memory. Large pages would need a privilege that
// ordinary users lack, so blocks use normal pages; committed pages take
// physical memory only once written.
#include "platform/system_memory.hpp"

#include <windows.h>

#include <new>

namespace gridpack::system_memory {

char* allocate(std::size_t length) {
  void* block = ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<char*>(block);
}

void release(char* block, std::size_t /*length*/) { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace gridpack::system_memory
