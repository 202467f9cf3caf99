// The contract check must be live in every build that does not define
// NDEBUG: the sanitizer and fuzzing builds rely on it to catch a caller that
// breaks a stated contract, and in optimised builds it must cost nothing.
#include <gtest/gtest.h>

#include "core/dcheck.hpp"

namespace gridpack {
namespace {

int evaluations = 0;

bool counted(bool value) {
  ++evaluations;
  return value;
}

#if defined(NDEBUG)

TEST(ContractCheck, OptimisedBuildDoesNotEvaluateTheCondition) {
  evaluations = 0;
  GRIDPACK_DCHECK(counted(false));
  EXPECT_EQ(evaluations, 0);
}

#else

TEST(ContractCheck, HoldingContractPassesAndIsEvaluatedOnce) {
  evaluations = 0;
  GRIDPACK_DCHECK(counted(true));
  EXPECT_EQ(evaluations, 1);
}

TEST(ContractCheckDeathTest, BrokenContractEndsTheProcessNamingTheCondition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(GRIDPACK_DCHECK(1 + 1 == 3), "contract broken: 1 \\+ 1 == 3");
}

#endif

}  // namespace
}  // namespace gridpack
