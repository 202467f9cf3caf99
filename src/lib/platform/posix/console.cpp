/*
 * Writes each text and flushes it under one mutex shared by stdout and stderr, so that texts
 * printed from several threads do not mix.
 */
#include "platform/console.hpp"

#include <cstdio>
#include <mutex>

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

}  // namespace gridpack
