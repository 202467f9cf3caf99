#include "platform/console.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace gridpack {
namespace {

std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

void write_whole(std::FILE* stream, std::string_view text) {
  std::lock_guard lock(console_mutex());
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void print_stdout(std::string_view text) { write_whole(stdout, text); }

void print_stderr(std::string_view text) { write_whole(stderr, text); }

void fatal_exit(std::string_view message) {
  std::string line(message);
  line += '\n';
  {
    std::lock_guard lock(console_mutex());
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  std::_Exit(101);
}

}  // namespace gridpack
