// The read-ahead source against scripted inner sources: every byte in
// order whatever the read and ring sizes, the inner source's end and errors
// passed on after the bytes before them and kept final, and a source
// destroyed at any point stopping its helper thread.
#include "zip/read_ahead_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gridpack {
namespace {

// What the test can still see of an inner source after handing it over.
struct Probe {
  std::atomic<std::uint64_t> produced{0};       // Bytes delivered.
  std::atomic<int> reads_after_final{0};        // Reads after its end or error (must stay 0).
  std::atomic<int> destroyed{0};
};

// An inner source over `content`, delivering at most steps[i % n] bytes on
// its i-th read, then its end or `failure`. `endless` repeats content for
// ever instead.
class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::string content, std::vector<std::size_t> steps, std::optional<std::string> failure,
                 std::shared_ptr<Probe> probe, bool endless = false)
      : content_(std::move(content)), steps_(std::move(steps)), failure_(std::move(failure)),
        probe_(std::move(probe)), endless_(endless) {}
  ~ScriptedSource() override { ++probe_->destroyed; }

  Result<std::size_t> read(std::span<char> buffer) override {
    if (final_) ++probe_->reads_after_final;
    if (endless_ && position_ == content_.size()) position_ = 0;
    if (position_ == content_.size()) {
      final_ = true;
      if (failure_) return gridpack::unexpected(Error(*failure_));
      return 0;
    }
    const std::size_t step = steps_[reads_++ % steps_.size()];
    const std::size_t n = std::min({buffer.size(), step, content_.size() - position_});
    std::copy_n(content_.data() + position_, n, buffer.data());
    position_ += n;
    probe_->produced += n;
    return n;
  }

  std::uint64_t size_hint() const override { return content_.size(); }

 private:
  std::string content_;
  std::vector<std::size_t> steps_;
  std::optional<std::string> failure_;
  std::shared_ptr<Probe> probe_;
  bool endless_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
  bool final_ = false;
};

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

struct DeliveryCase {
  const char* name;
  std::size_t content_size;
  std::vector<std::size_t> inner_steps;
  ReadAheadRing ring;
  std::size_t read_size;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

const DeliveryCase kDeliveryCases[] = {
    {"OneByteReads", 20000, {4096}, {2, 64}, 1},
    {"OddReadsOverOddSlots", 100003, {1, 7, 300}, {3, 1000}, 333},
    {"ReadsLargerThanTheRing", 50000, {977}, {2, 100}, 4096},
    {"InnerReadsLargerThanASlot", 30011, {100000}, {4, 13}, 5},
    {"ContentFillsSlotsExactly", 4 * 256, {256}, {2, 256}, 256},
    {"OneByteSlots", 3000, {3}, {2, 1}, 2},
    {"EmptyContent", 0, {1}, {2, 16}, 16},
    {"DefaultRing", 3 << 20, {65536, 1 << 20, 12345}, {}, 256 * 1024 + 3},
};

enum class Ending { end, error };

void PrintTo(Ending ending, std::ostream* os) { *os << (ending == Ending::end ? "end" : "error"); }

class ReadAhead : public ::testing::TestWithParam<std::tuple<DeliveryCase, Ending>> {};

TEST_P(ReadAhead, DeliversTheInnerBytesThenItsEndOrErrorForGood) {
  const auto& [c, ending] = GetParam();
  const std::string content = pattern(c.content_size);
  const std::optional<std::string> failure =
      ending == Ending::error ? std::optional<std::string>("bad data after the last byte") : std::nullopt;
  auto probe = std::make_shared<Probe>();
  {
    auto source = read_ahead(std::make_unique<ScriptedSource>(content, c.inner_steps, failure, probe), c.ring);
    ASSERT_TRUE(source) << source.error().chain();
    EXPECT_EQ((*source)->size_hint(), content.size());

    std::string delivered;
    std::vector<char> buffer(c.read_size);
    Result<std::size_t> r;
    while ((r = (*source)->read(buffer)) && *r > 0) {
      ASSERT_LE(*r, buffer.size());
      delivered.append(buffer.data(), *r);
    }
    EXPECT_TRUE(delivered == content) << "delivered " << delivered.size() << " of " << content.size() << " bytes";
    for (int again = 0; again < 2; ++again) {  // Both the end and an error are final.
      if (failure) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), *failure);
      } else {
        ASSERT_TRUE(r) << r.error().chain();
        EXPECT_EQ(*r, 0u);
      }
      r = (*source)->read(buffer);
    }
  }
  EXPECT_EQ(probe->destroyed, 1);
  EXPECT_EQ(probe->reads_after_final, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAhead,
                         ::testing::Combine(::testing::ValuesIn(kDeliveryCases),
                                            ::testing::Values(Ending::end, Ending::error)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Ending::end ? "_End" : "_Error");
                         });

// An error with bytes before it in the same slot: the bytes come first, in
// their own read, and the error on the next one.
TEST(ReadAheadErrors, BytesBeforeAnErrorInTheSameSlotComeFirst) {
  auto probe = std::make_shared<Probe>();
  auto source = read_ahead(std::make_unique<ScriptedSource>("abc", std::vector<std::size_t>{3}, "broken", probe),
                           {2, 64});
  ASSERT_TRUE(source);
  char buffer[16];
  const Result<std::size_t> first = (*source)->read(buffer);
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(std::string(buffer, *first), "abc");
  const Result<std::size_t> second = (*source)->read(buffer);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "broken");
  EXPECT_FALSE((*source)->read(std::span<char>())) << "an error stays, even for an empty buffer";
}

TEST(ReadAheadErrors, AnEmptyBufferCannotMeanTheEnd) {
  auto probe = std::make_shared<Probe>();
  auto source = read_ahead(std::make_unique<ScriptedSource>("abc", std::vector<std::size_t>{1}, std::nullopt, probe));
  ASSERT_TRUE(source);
  EXPECT_FALSE((*source)->read(std::span<char>()));
  char buffer[4];
  EXPECT_FALSE((*source)->read(buffer)) << "the error is final";
}

// Destroying the source stops and joins its helper wherever the two stand.
// The inner source never ends, so a helper that missed the stop would keep
// the test from finishing.
struct EarlyStopCase {
  const char* name;
  ReadAheadRing ring;
  std::size_t bytes_read;   // By the consumer before the source is destroyed.
  bool wait_for_full_ring;  // Destroy only once the helper is waiting for a free slot.
};

void PrintTo(const EarlyStopCase& c, std::ostream* os) { *os << c.name; }

const EarlyStopCase kEarlyStopCases[] = {
    {"BeforeAnyRead", {2, 64}, 0, false},
    {"BeforeAnyReadWithTheRingFull", {3, 64}, 0, true},
    {"AfterOneByteWithTheRingFull", {2, 64}, 1, true},
    {"MidSlot", {4, 1000}, 1500, false},
    {"AfterManyRingsWithTheRingFull", {2, 100}, 12345, true},
    {"DefaultRingMidStream", {}, 700 * 1024, false},
};

class ReadAheadEarlyStop : public ::testing::TestWithParam<EarlyStopCase> {};

TEST_P(ReadAheadEarlyStop, DestroyingTheSourceJoinsItsHelper) {
  const EarlyStopCase& c = GetParam();
  const std::string content = pattern(4099);
  auto probe = std::make_shared<Probe>();
  auto source = read_ahead(std::make_unique<ScriptedSource>(content, std::vector<std::size_t>{512, 7}, std::nullopt,
                                                            probe, /*endless=*/true),
                           c.ring);
  ASSERT_TRUE(source);

  std::string delivered;
  std::vector<char> buffer(777);
  while (delivered.size() < c.bytes_read) {
    const Result<std::size_t> r = (*source)->read(std::span(buffer).first(std::min(buffer.size(), c.bytes_read - delivered.size())));
    ASSERT_TRUE(r && *r > 0);
    delivered.append(buffer.data(), *r);
  }
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    ASSERT_EQ(delivered[i], content[i % content.size()]) << "at byte " << i;
  }

  if (c.wait_for_full_ring) {
    // Wait until the helper has filled the whole ring and can go no
    // further: a slot goes back to it once read to its end, so it is one
    // ring ahead of the last slot handed back.
    const std::size_t handed_back = delivered.size() / c.ring.slot_size;
    const std::uint64_t ring_full = (handed_back + c.ring.slot_count) * c.ring.slot_size;
    while (probe->produced.load() < ring_full) std::this_thread::yield();
  }
  source->reset();
  EXPECT_EQ(probe->destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAheadEarlyStop, ::testing::ValuesIn(kEarlyStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack
