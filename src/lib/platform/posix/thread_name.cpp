#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "platform/thread.hpp"

namespace gridpack {

void name_this_thread(std::string_view name) {
  // The kernel keeps 16 bytes with the terminating zero.
  char buffer[16] = {};
  const std::size_t length = std::min(name.size(), sizeof buffer - 1);
  std::memcpy(buffer, name.data(), length);
  static_cast<void>(pthread_setname_np(pthread_self(), buffer));
}

}  // namespace gridpack
