#include "platform/file_identity.hpp"

#include <filesystem>
#include <system_error>

#include "platform/native_path.hpp"

namespace gridpack {
namespace {

// The absolute path with symbolic links of its existing part resolved and
// "." and ".." removed; the path as written when even that fails.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
  if (error) return path.lexically_normal();
  return result;
}

}  // namespace

bool is_same_file(const std::string& a, const std::string& b) {
  const std::filesystem::path first = native_path(a);
  const std::filesystem::path second = native_path(b);
  std::error_code error;
  const bool same = std::filesystem::equivalent(first, second, error);
  if (!error) return same;
  return resolved(first) == resolved(second);
}

}  // namespace gridpack
