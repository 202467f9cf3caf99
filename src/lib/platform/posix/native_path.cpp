// On POSIX systems a path is bytes, taken as they are.
#include "platform/native_path.hpp"

namespace gridpack {

std::filesystem::path native_path(const std::string& path) { return std::filesystem::path(path); }

}  // namespace gridpack
