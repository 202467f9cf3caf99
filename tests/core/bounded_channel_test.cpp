/*
 * Checks the sender and receiver that make_channel returns: values come out in the order sent, a
 * full or empty channel blocks its caller, and either side going away ends the other's wait. Each
 * test builds its own pair, and the blocking tests move or copy one end into a second thread. That
 * thread writes its results to plain locals captured by reference, which the test thread reads
 * only after join(), so just the flag shared while both run is atomic.
 */
#include "core/bounded_channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace gridpack {
namespace {

TEST(BoundedChannel, DeliversInOrderAndReportsClosedAfterLastSender) {
  auto [tx, rx] = make_channel<int>(4);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  tx.close();
  EXPECT_EQ(rx.receive(), 1);
  EXPECT_EQ(rx.receive(), 2);
  EXPECT_EQ(rx.receive(), std::nullopt);
  // The end is lasting: a receive after the first nullopt gives nullopt again rather than
  // blocking.
  EXPECT_EQ(rx.receive(), std::nullopt);
}

TEST(BoundedChannel, MovesValuesWithoutCopying) {
  auto [tx, rx] = make_channel<std::unique_ptr<int>>(1);
  ASSERT_TRUE(tx.send(std::make_unique<int>(7)));
  auto value = rx.receive();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(**value, 7);
}

// The blocking tests need no waiting on the clock: the other thread says
// when it is about to block (a latch), and this thread raises a flag before
// the one action that may release it. A call that blocks as it should can
// only return after that flag is up; one that wrongly returns at once is
// caught whenever it is quicker than this thread, which is nearly always.

TEST(BoundedChannel, SendBlocksWhileFullUntilAReceive) {
  auto [tx, rx] = make_channel<int>(2);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  std::latch sending(1);
  std::atomic<bool> receiving = false;
  bool sent = false;
  bool sent_after_a_receive = false;
  std::thread sender([&, tx = std::move(tx)]() mutable {
    sending.count_down();
    sent = tx.send(3);
    sent_after_a_receive = receiving.load();
  });
  sending.wait();
  // Raised before the receive, since that receive frees the slot: raised later, a correct send
  // could return and still load false.
  receiving = true;
  EXPECT_EQ(rx.receive(), 1);
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(sent_after_a_receive) << "a send into a full channel must block";
  EXPECT_EQ(rx.receive(), 2);
  EXPECT_EQ(rx.receive(), 3);
  // The only sender was moved into the thread's closure and went with it, so the drained channel
  // reports its end here instead of blocking.
  EXPECT_EQ(rx.receive(), std::nullopt);
}

TEST(BoundedChannel, ReceiveBlocksWhileEmptyUntilASend) {
  auto [tx, rx] = make_channel<int>(2);
  std::latch receiving(1);
  std::atomic<bool> sending = false;
  std::optional<int> value;
  bool received_after_the_send = false;
  std::thread receiver([&, rx = std::move(rx)]() mutable {
    receiving.count_down();
    value = rx.receive();
    received_after_the_send = sending.load();
  });
  receiving.wait();
  sending = true;
  ASSERT_TRUE(tx.send(42));
  receiver.join();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(received_after_the_send) << "a receive from an empty channel must block";
}

TEST(BoundedChannel, DroppingTheReceiverFailsBlockedAndLaterSends) {
  auto [tx, rx] = make_channel<int>(1);
  ASSERT_TRUE(tx.send(1));
  std::latch sending(1);
  std::atomic<bool> closing = false;
  // Starts as true so that the final check passes only if send() really returned false.
  bool sent = true;
  bool returned_after_the_close = false;
  // The thread gets a copy, which leaves the outer tx usable for the later send.
  std::thread sender([&, tx = tx]() mutable {
    sending.count_down();
    sent = tx.send(2);
    returned_after_the_close = closing.load();
  });
  sending.wait();
  closing = true;
  rx.close();
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_TRUE(returned_after_the_close) << "the send into a full channel must wait for the receiver";
  EXPECT_FALSE(tx.send(3));
}

TEST(BoundedChannel, ClosedOnlyWhenEveryCopyOfTheSenderIsGone) {
  auto [tx, rx] = make_channel<int>(4);
  auto copy = tx;
  tx.close();
  ASSERT_TRUE(copy.send(5));
  EXPECT_EQ(rx.receive(), 5);
  std::latch receiving(1);
  std::atomic<bool> dropping = false;
  bool closed_seen = false;
  bool closed_after_the_drop = false;
  std::thread receiver([&, rx = std::move(rx)]() mutable {
    receiving.count_down();
    closed_seen = !rx.receive().has_value();
    closed_after_the_drop = dropping.load();
  });
  receiving.wait();
  // The inner block below moves the last sender into a local whose destruction closes the channel,
  // so the flag has to be up first.
  dropping = true;
  { auto dropped = std::move(copy); }
  receiver.join();
  EXPECT_TRUE(closed_seen);
  EXPECT_TRUE(closed_after_the_drop) << "the channel closed while one sender was still alive";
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
  // The threads hold their own copies; if this one stayed open, the receive loop would never get
  // nullopt and would hang.
  tx.close();
  std::set<int> seen;
  // Starts at -1 because sender 0's first value is 0 and the comparison is strict.
  std::vector<int> last_of_sender(kSenders, -1);
  while (auto value = rx.receive()) {
    // Undoes s * kPerSender + i: 4001 / 2000 gives sender 2, whose i was 1.
    const int sender = *value / kPerSender;
    EXPECT_GT(*value, last_of_sender[sender]) << "each sender's values stay in order";
    last_of_sender[sender] = *value;
    seen.insert(*value);
  }
  // Joined only after draining: with room for 3 values, the senders would block forever if nobody
  // received.
  for (auto& t : senders) t.join();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSenders * kPerSender));
}

}  // namespace
}  // namespace gridpack
