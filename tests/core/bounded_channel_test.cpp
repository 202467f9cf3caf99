#include "core/bounded_channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace gridpack {
namespace {

using namespace std::chrono_literals;

TEST(BoundedChannel, DeliversInOrderAndReportsClosedAfterLastSender) {
  auto [tx, rx] = make_channel<int>(4);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  tx.close();
  EXPECT_EQ(rx.receive(), 1);
  EXPECT_EQ(rx.receive(), 2);
  EXPECT_EQ(rx.receive(), std::nullopt);
  EXPECT_EQ(rx.receive(), std::nullopt);
}

TEST(BoundedChannel, MovesValuesWithoutCopying) {
  auto [tx, rx] = make_channel<std::unique_ptr<int>>(1);
  ASSERT_TRUE(tx.send(std::make_unique<int>(7)));
  auto value = rx.receive();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(**value, 7);
}

TEST(BoundedChannel, SendBlocksWhileFullUntilAReceive) {
  auto [tx, rx] = make_channel<int>(2);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  std::atomic<bool> third_sent = false;
  std::thread sender([&, tx = std::move(tx)]() mutable {
    third_sent = tx.send(3);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(third_sent.load()) << "a send into a full channel must block";
  EXPECT_EQ(rx.receive(), 1);
  sender.join();
  EXPECT_TRUE(third_sent.load());
  EXPECT_EQ(rx.receive(), 2);
  EXPECT_EQ(rx.receive(), 3);
  EXPECT_EQ(rx.receive(), std::nullopt);
}

TEST(BoundedChannel, ReceiveBlocksWhileEmptyUntilASend) {
  auto [tx, rx] = make_channel<int>(2);
  std::atomic<bool> received = false;
  std::thread receiver([&, rx = std::move(rx)]() mutable {
    auto value = rx.receive();
    received = value == 42;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(received.load()) << "a receive from an empty channel must block";
  ASSERT_TRUE(tx.send(42));
  receiver.join();
  EXPECT_TRUE(received.load());
}

TEST(BoundedChannel, DroppingTheReceiverFailsBlockedAndLaterSends) {
  auto [tx, rx] = make_channel<int>(1);
  ASSERT_TRUE(tx.send(1));
  std::atomic<int> outcome = -1;
  std::thread sender([&, tx = tx]() mutable { outcome = tx.send(2) ? 1 : 0; });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(outcome.load(), -1);
  rx.close();
  sender.join();
  EXPECT_EQ(outcome.load(), 0);
  EXPECT_FALSE(tx.send(3));
}

TEST(BoundedChannel, ClosedOnlyWhenEveryCopyOfTheSenderIsGone) {
  auto [tx, rx] = make_channel<int>(4);
  auto copy = tx;
  tx.close();
  ASSERT_TRUE(copy.send(5));
  EXPECT_EQ(rx.receive(), 5);
  std::atomic<bool> closed_seen = false;
  std::thread receiver([&, rx = std::move(rx)]() mutable { closed_seen = !rx.receive().has_value(); });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(closed_seen.load()) << "one sender is still alive";
  { auto dropped = std::move(copy); }
  receiver.join();
  EXPECT_TRUE(closed_seen.load());
}

TEST(BoundedChannel, ManySendersOneReceiverLoseNothing) {
  constexpr int kSenders = 8;
  constexpr int kPerSender = 2000;
  auto [tx, rx] = make_channel<int>(3);
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([s, tx = tx]() mutable {
      for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(tx.send(s * kPerSender + i));
    });
  }
  tx.close();
  std::set<int> seen;
  std::vector<int> last_of_sender(kSenders, -1);
  while (auto value = rx.receive()) {
    const int sender = *value / kPerSender;
    EXPECT_GT(*value, last_of_sender[sender]) << "each sender's values stay in order";
    last_of_sender[sender] = *value;
    seen.insert(*value);
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSenders * kPerSender));
}

}  // namespace
}  // namespace gridpack
