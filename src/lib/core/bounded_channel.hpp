// A bounded first-in first-out channel between threads.
//
// make_channel<T>(capacity) returns one sending end and one receiving end.
// Sending ends may be copied; every copy is a sender of its own. The
// receiving end is unique. Values are moved through the channel, never
// copied.
//   - send blocks while the queue holds `capacity` values and fails once
//     the receiving end is gone (the value is then dropped);
//   - receive blocks while the queue is empty and reports the closed
//     condition (std::nullopt) once every sending end is gone and nothing
//     is queued;
//   - dropping (or close()-ing) an end closes it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace gridpack {

namespace channel_detail {

template <typename T>
struct SharedState {
  explicit SharedState(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}

  std::mutex mutex;
  std::condition_variable not_full;
  std::condition_variable not_empty;
  std::deque<T> queue;
  std::size_t capacity;
  std::size_t senders = 1;  // Live sending ends.
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
class ChannelSender;
template <typename T>
class ChannelReceiver;
template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel(std::size_t capacity);

template <typename T>
class ChannelSender {
 public:
  ChannelSender() = default;
  ChannelSender(const ChannelSender& other) : state_(other.state_) { add_sender(); }
  ChannelSender(ChannelSender&& other) noexcept : state_(std::move(other.state_)) {}
  ChannelSender& operator=(const ChannelSender& other) {
    if (this != &other) {
      close();
      state_ = other.state_;
      add_sender();
    }
    return *this;
  }
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~ChannelSender() { close(); }

  // Moves `value` into the queue, blocking while it is full. Returns false
  // (and drops the value) when the receiving end is gone or this end is
  // closed.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->not_full.wait(lock, [&] {
      return !state_->receiver_alive || state_->queue.size() < state_->capacity;
    });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
    return true;
  }

  // Releases this sending end. Safe to call more than once.
  void close() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->not_empty.notify_all();
    state_.reset();
  }

  bool is_open() const { return state_ != nullptr; }

 private:
  friend std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel<T>(std::size_t);

  explicit ChannelSender(std::shared_ptr<channel_detail::SharedState<T>> state)
      : state_(std::move(state)) {}

  void add_sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }

  std::shared_ptr<channel_detail::SharedState<T>> state_;
};

template <typename T>
class ChannelReceiver {
 public:
  ChannelReceiver() = default;
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ChannelReceiver(ChannelReceiver&& other) noexcept : state_(std::move(other.state_)) {}
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~ChannelReceiver() { close(); }

  // Takes the next value, blocking while the queue is empty. Returns
  // std::nullopt once every sending end is gone and nothing is queued.
  std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return value;
  }

  // Releases the receiving end: queued values are dropped and every blocked
  // or later send fails. Safe to call more than once.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_->not_full.notify_all();
    state_.reset();
  }

  bool is_open() const { return state_ != nullptr; }

 private:
  friend std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel<T>(std::size_t);

  explicit ChannelReceiver(std::shared_ptr<channel_detail::SharedState<T>> state)
      : state_(std::move(state)) {}

  std::shared_ptr<channel_detail::SharedState<T>> state_;
};

// Creates a channel holding at most `capacity` values (at least 1).
template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::SharedState<T>>(capacity);
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace gridpack
