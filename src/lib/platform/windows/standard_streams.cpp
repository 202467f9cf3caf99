// The standard streams on Windows. Files are opened here as handles, which
// never take the place of a missing standard handle, and the console
// writes skip a handle the process was started without; so there is
// nothing to fill in.
#include "platform/standard_streams.hpp"

namespace gridpack {

void open_missing_standard_streams() {}

}  // namespace gridpack
