#include "zip/allocation_watch.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};
}  // namespace

// Kept in a file of its own: where the replacement's body is visible next to
// new-expressions, the compiler mistakes its free() for a mismatched delete.
void* operator new(std::size_t size) {
  if (g_watching.load(std::memory_order_relaxed)) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gridpack::test_support {

AllocationWatch::AllocationWatch() {
  g_largest = 0;
  g_watching = true;
}

AllocationWatch::~AllocationWatch() { g_watching = false; }

std::size_t AllocationWatch::largest() const { return g_largest.load(); }

}  // namespace gridpack::test_support
