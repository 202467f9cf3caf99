// Compiler specifics in one place, each with a portable fallback: inlining
// hints, cache prefetch and whether SSE2 intrinsics may be used. Code
// elsewhere names these and never a compiler's own spelling.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define GRIDPACK_NOINLINE __attribute__((noinline))
#define GRIDPACK_ALWAYS_INLINE inline __attribute__((always_inline))
#define GRIDPACK_COLD __attribute__((cold))
#elif defined(_MSC_VER)
#define GRIDPACK_NOINLINE __declspec(noinline)
#define GRIDPACK_ALWAYS_INLINE __forceinline
#define GRIDPACK_COLD
#else
#define GRIDPACK_NOINLINE
#define GRIDPACK_ALWAYS_INLINE inline
#define GRIDPACK_COLD
#endif

// Defined when <emmintrin.h> may be included: every x86-64 processor has SSE2.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define GRIDPACK_HAVE_SSE2 1
#endif

namespace gridpack {

// Asks for the cache line holding `address` ahead of its use; only a hint.
inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace gridpack
