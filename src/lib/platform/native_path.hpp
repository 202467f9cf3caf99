// Paths as the program carries them (UTF-8 bytes; WTF-8 on Windows, where a
// name may hold unpaired surrogates) turned into std::filesystem paths that
// name the same file, for the std::filesystem calls made in this folder.
#pragma once

#include <filesystem>
#include <string>

namespace gridpack {

// The std::filesystem path naming the file `path` names. Never fails.
std::filesystem::path native_path(const std::string& path);

}  // namespace gridpack
