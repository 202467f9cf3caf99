/*
 * Names a thread from inside it and reads the name back from the system, so the tests check what
 * the system kept, not what was asked for.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "platform/thread.hpp"

namespace gridpack {
namespace {

std::string name_seen_inside(std::string name) {
  std::string seen;
  auto thread = spawn_thread("gp-test", [&] {
    name_this_thread(name);
    char buffer[64] = {};
    ASSERT_EQ(pthread_getname_np(pthread_self(), buffer, sizeof buffer), 0);
    seen = buffer;
  });
  EXPECT_TRUE(thread.has_value());
  // The thread writes to locals by reference, so it is joined before they go.
  if (thread) thread->join();
  return seen;
}

TEST(ThreadName, ShortNameIsKept) { EXPECT_EQ(name_seen_inside("gp-writer"), "gp-writer"); }

TEST(ThreadName, LongNameIsCutToFifteenBytes) {
  // Linux keeps 16 bytes for a name, the terminating null included, which leaves 15 characters.
  EXPECT_EQ(name_seen_inside("gp-worker-with-a-long-name"), "gp-worker-with-");
}

}  // namespace
}  // namespace gridpack
