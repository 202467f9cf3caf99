#include "platform/standard_streams.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace gridpack {

void open_missing_standard_streams() {
#ifndef _WIN32
  // open() takes the lowest free descriptor, so filling the gaps in
  // ascending order puts each opened null device on the missing stream.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened > fd) ::close(opened);  // Not expected: the lower ones are open by now.
  }
#endif
}

}  // namespace gridpack
