// The folder a run that writes several outputs puts them in, made when it
// is missing.
#pragma once

#include <string>

#include "core/error.hpp"

namespace gridpack {

// Makes the folder at `path` (UTF-8; WTF-8 on Windows) unless a folder is
// there already; its parent must exist. Fails with "cannot create folder
// '<path>'" wrapping the system's reason when the folder cannot be made,
// or "not a folder" when something else is at the path.
Status make_output_folder(const std::string& path);

// The path of the file `name` in the folder `folder`: joined with the
// system's separator unless the folder already ends with one.
std::string path_in_folder(const std::string& folder, const std::string& name);

}  // namespace gridpack
