/*
 * Makes the output folder and joins names to it, using the std::filesystem overloads that report
 * through an error_code, so a refusal becomes a Status.
 */
#include "platform/output_folder.hpp"

#include <filesystem>
#include <system_error>

#include "core/utf8.hpp"
#include "platform/native_path.hpp"

namespace gridpack {

Status make_output_folder(const std::string& path) {
  const std::filesystem::path folder = native_path(path);
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (!error && std::filesystem::is_directory(folder, error)) return {};
  const Error reason = error ? Error(error.message()) : Error("not a folder");
  return fail(ErrorKind::output, "cannot create folder '" + to_display_text(path) + "'", reason);
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  // "/" is tested as well because Windows accepts it beside its backslash. An empty folder gives
  // the bare name, not one at the root.
  if (folder.empty() || folder.back() == '/' || folder.back() == separator) return folder + name;
  return folder + separator + name;
}

}  // namespace gridpack
