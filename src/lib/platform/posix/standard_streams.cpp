// The standard streams on POSIX systems, where a file opened later takes
// the lowest free descriptor, a missing standard one included.
#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace gridpack {

void open_missing_standard_streams() {
  // open() takes the lowest free descriptor, so filling the gaps in
  // ascending order puts each opened null device on the missing stream.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened > fd) ::close(opened);  // Not expected: the lower ones are open by now.
  }
}

}  // namespace gridpack
