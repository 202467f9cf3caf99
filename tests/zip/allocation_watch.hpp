// The largest single heap allocation made while a watch is alive, to show
// that a part lying about its size cannot make the reader allocate by the
// size it really inflates to. The test executable that includes this links
// allocation_watch.cpp, which replaces the global operator new.
#pragma once

#include <cstddef>

namespace gridpack::test_support {

class AllocationWatch {
 public:
  AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  ~AllocationWatch();

  // The largest allocation, in bytes, since construction.
  std::size_t largest() const;
};

}  // namespace gridpack::test_support
