// GRIDPACK_DCHECK(condition): a contract a header states as "REQUIRES",
// checked where the contract is relied on. A Debug build (NDEBUG not
// defined) ends the process with a diagnostic naming the condition and its
// place when the condition is false; other builds do not evaluate it.
// Breaking a stated contract is a fault in the caller, never a condition of
// the input, so nothing depends on the check being made.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace gridpack::dcheck_detail {

[[noreturn]] inline void contract_broken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace gridpack::dcheck_detail

#if defined(NDEBUG)
#define GRIDPACK_DCHECK(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define GRIDPACK_DCHECK(condition)    \
  ((condition) ? static_cast<void>(0) \
               : ::gridpack::dcheck_detail::contract_broken(#condition, __FILE__, __LINE__))
#endif
