// An unsigned 128-bit integer, for the few places that need a full 64 x 64
// bit product or exact comparisons of such products: GCC and Clang have
// one built in (not ISO C++, hence __extension__, which keeps -Wpedantic
// quiet), and x86-64 and AArch64 multiply into it in one instruction.
#pragma once

namespace gridpack {

__extension__ using Uint128 = unsigned __int128;

static_assert(sizeof(Uint128) == 16);

}  // namespace gridpack
