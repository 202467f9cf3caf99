// Memory straight from the operating system, for LargeBuffer. Internal to
// the platform layer; one implementation per system.
#pragma once

#include <cstddef>

namespace gridpack::system_memory {

// Blocks are multiples of this size and aligned to it, so that a system
// with large pages can back them with 2 MiB pages.
inline constexpr std::size_t kBlockUnit = std::size_t{2} << 20;

// A readable, writable block of `length` bytes (a multiple of kBlockUnit),
// aligned to kBlockUnit where the system allows. Pages never written use no
// memory. Throws std::bad_alloc when the system refuses.
char* allocate(std::size_t length);

// Returns a block from allocate() with the same length.
void release(char* block, std::size_t length);

}  // namespace gridpack::system_memory
