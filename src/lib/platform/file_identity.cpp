#include "platform/file_identity.hpp"

#include <filesystem>
#include <system_error>

namespace gridpack {
namespace {

// The absolute path with symbolic links of its existing part resolved and
// "." and ".." removed; the path as written when even that fails.
std::filesystem::path resolved(const std::string& path) {
  std::error_code error;
  std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
  if (error) return std::filesystem::path(path).lexically_normal();
  return result;
}

}  // namespace

bool is_same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  if (!error) return same;
  return resolved(a) == resolved(b);
}

}  // namespace gridpack
