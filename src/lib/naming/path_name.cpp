/*
 * Finds the file name by skipping the prefix that the path rules set apart, then walking the
 * components after it. windows_file_name works out where the prefix ends and which characters
 * separate, and last_component does the walk for Windows and POSIX alike. Results are views into
 * the caller's path, so its characters must outlive them.
 */
#include "naming/path_name.hpp"

#include <cstddef>

namespace gridpack {
namespace {

bool is_either_separator(char c) { return c == '\\' || c == '/'; }
bool is_backslash(char c) { return c == '\\'; }
bool is_slash(char c) { return c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The position of the first separator at or after `from`, or the end.
template <typename IsSeparator>
std::size_t component_end(std::string_view path, std::size_t from, IsSeparator is_separator) {
  while (from < path.size() && !is_separator(path[from])) ++from;
  return from;
}

// The last component after `start` that is neither empty nor ".".
template <typename IsSeparator>
std::optional<std::string_view> last_component(std::string_view path, std::size_t start,
                                               IsSeparator is_separator) {
  std::optional<std::string_view> last;
  std::size_t pos = start;
  while (pos < path.size()) {
    const std::size_t end = component_end(path, pos, is_separator);
    const std::string_view component = path.substr(pos, end - pos);
    if (!component.empty() && component != ".") last = component;
    pos = end + 1;
  }
  // Tested after the walk, so only a final ".." counts: "a/../b" gives "b", "a/.." gives none.
  if (last == "..") return std::nullopt;
  return last;
}

}  // namespace

std::optional<std::string_view> windows_file_name(std::string_view path) {
  // This form also begins with two separators, so it must be tested before the share and device
  // branch.
  if (path.starts_with("\\\\?\\")) {
    // Verbatim: the system takes the rest literally, with "\" as the only separator.
    std::size_t pos = 4;
    std::string_view rest = path.substr(pos);
    if (rest.starts_with("UNC\\")) {
      pos += 4;
      // In "\\?\UNC\srv\docs\a.xlsx" pos goes from 8 to 11, then to 16, the separator after the
      // share; last_component skips the empty component in front of it.
      pos = component_end(path, pos, is_backslash);                        // server
      if (pos < path.size()) pos = component_end(path, pos + 1, is_backslash);  // share
    } else if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
      pos += 2;
    } else {
      pos = component_end(path, pos, is_backslash);
    }
    return last_component(path, pos, is_backslash);
  }
  if (path.size() >= 2 && is_either_separator(path[0]) && is_either_separator(path[1])) {
    std::size_t pos = 2;
    if (path.size() >= 4 && path[2] == '.' && is_either_separator(path[3])) {
      pos = component_end(path, 4, is_either_separator);  // device name
    } else {
      pos = component_end(path, pos, is_either_separator);  // server
      if (pos < path.size()) pos = component_end(path, pos + 1, is_either_separator);  // share
    }
    return last_component(path, pos, is_either_separator);
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    // Starting right after the colon also covers a drive path without a separator: "C:a.xlsx"
    // gives "a.xlsx".
    return last_component(path, 2, is_either_separator);
  }
  return last_component(path, 0, is_either_separator);
}

std::optional<std::string_view> posix_file_name(std::string_view path) {
  return last_component(path, 0, is_slash);
}

std::optional<std::string_view> native_file_name(std::string_view path) {
#ifdef _WIN32
  return windows_file_name(path);
#else
  return posix_file_name(path);
#endif
}

}  // namespace gridpack
