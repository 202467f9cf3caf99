// What an OutputFile tells about its temporary file, at the moments that
// matter to whoever must remove that file should the process be ended from
// outside (the program's interrupt handling, platform/interrupt.hpp).
//
// The calls for one file come from the thread that handles it, in the order
// creating, then renaming and placed (put in place) or gone (removed, or
// never created). Calls for different files may come from different
// threads at once.
#pragma once

#include <string>

namespace gridpack {

class TemporaryFileWatch {
 public:
  // What creating() returns and the later calls for the same file name.
  using Registration = int;

  virtual ~TemporaryFileWatch() = default;

  // Before a file may exist at `path` (UTF-8; WTF-8 on Windows): no moment
  // exists where the file is there and the watch does not know it.
  virtual Registration creating(const std::string& path) = 0;

  // The file is complete and its rename over the output path begins.
  virtual void renaming(Registration registration) = 0;

  // The rename has put the file in place: it is the output now.
  virtual void placed(Registration registration) = 0;

  // The file was removed, or never came to be.
  virtual void gone(Registration registration) = 0;
};

}  // namespace gridpack
