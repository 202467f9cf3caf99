// The two growing text buffers: TextArena (inline copies of short texts)
// and LargeBuffer (memory mapped in 2 MiB blocks). Both are checked against
// a std::string fed the same texts, across every short length and across
// growth.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "core/text_arena.hpp"
#include "platform/large_buffer.hpp"

namespace gridpack {
namespace {

// Texts of every length from 0 to 40 (each copy path and its edges), then
// random lengths up to a few kilobytes, with distinct bytes throughout so
// that a misplaced byte shows.
template <typename Append>
std::string feed(Append&& append, int rounds) {
  std::string expected;
  std::mt19937 random(11);
  char next = 'a';
  auto make = [&](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += next;
      next = next == 'z' ? 'A' : next == 'Z' ? 'a' : static_cast<char>(next + 1);
    }
    return text;
  };
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::string text = make(n);
      append(text);
      expected += text;
    }
    const std::string text = make(random() % 5000);
    append(text);
    expected += text;
  }
  return expected;
}

TEST(TextArena, HoldsExactlyWhatWasAppendedAcrossGrowth) {
  TextArena arena;
  const std::string expected = feed([&](const std::string& t) { arena.append(t); }, 300);
  EXPECT_EQ(arena.view(), expected);
}

// A byte and a text appended as one: the same bytes as two appends, at
// every length the copy treats apart, across growth.
TEST(TextArena, AByteAndATextAppendAsOne) {
  TextArena arena;
  std::string expected;
  const std::string expected_texts = feed(
      [&](const std::string& t) {
        const char first = static_cast<char>('A' + t.size() % 26);
        arena.append(first, t);
        expected += first;
        expected += t;
      },
      300);
  EXPECT_FALSE(expected_texts.empty());
  EXPECT_EQ(arena.view(), expected);
}

TEST(TextArena, CopiesDeeplyAndMovesLeaveAnEmptyArena) {
  TextArena arena;
  arena.append("first text");
  TextArena copy = arena;
  copy.append(" and more");
  EXPECT_EQ(arena.view(), "first text");
  EXPECT_EQ(copy.view(), "first text and more");

  TextArena moved = std::move(copy);
  EXPECT_EQ(moved.view(), "first text and more");
  EXPECT_EQ(copy.size(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is the point.
  copy.append("usable again");
  EXPECT_EQ(copy.view(), "usable again");

  moved.clear();
  EXPECT_EQ(moved.view(), "");
  EXPECT_GE(moved.capacity(), 19u);  // Clearing keeps the storage.
}

TEST(LargeBuffer, HoldsExactlyWhatWasAppendedPastSeveralHugePages) {
  LargeBuffer buffer;
  buffer.reserve(1000);  // Far below what follows: the buffer must grow.
  const std::string expected = feed([&](const std::string& t) { buffer.append(t); }, 3000);
  ASSERT_GT(expected.size(), std::size_t{3} << 21);
  EXPECT_EQ(buffer.view(), expected);

  buffer.truncate(10);
  EXPECT_EQ(buffer.view(), expected.substr(0, 10));
  LargeBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.view(), expected.substr(0, 10));
  EXPECT_EQ(buffer.size(), 0u);  // NOLINT(bugprone-use-after-move)
  buffer.append("again");
  EXPECT_EQ(buffer.view(), "again");
}

}  // namespace
}  // namespace gridpack
