// The text of a Windows error code, as the reason inside an Error.
#pragma once

#include <cstdint>

#include "core/error.hpp"

namespace gridpack::windows {

// The failure whose message is the system's text for `code` (a value of
// GetLastError), in UTF-8 and without the trailing newline and period.
gridpack::unexpected<Error> system_failure(std::uint32_t code);

}  // namespace gridpack::windows
