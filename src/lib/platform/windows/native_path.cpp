// On Windows a narrow std::filesystem path would be read in the ANSI code
// page; the wide form keeps every name, unpaired surrogates included.
#include "platform/native_path.hpp"

#include "platform/windows/wtf8.hpp"

namespace gridpack {

std::filesystem::path native_path(const std::string& path) {
  return std::filesystem::path(windows::utf16_from_wtf8(path));
}

}  // namespace gridpack
