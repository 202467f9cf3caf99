// Storage handed back by one thread for another to fill again: per slot, a
// bounded stack of used objects behind one mutex. Without such pools a long
// conversion would allocate its buffers afresh for every chunk and batch
// and fault their pages in again; with them a handful circulate. Every kind
// of storage that travels back in the pipeline (chunks, columns, encoded row
// groups, encoding workspaces) circulates through one of these.
//
// A pool may also bound how many objects exist at once (`limit`): objects
// are then made only through take_or_make(), which makes one while fewer
// than `limit` have been made and otherwise waits for one to be handed back.
// A pool that limits must be able to keep every object made (`limit` <=
// MaxKeptPerSlot), or one freed on its way back would never return.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/dcheck.hpp"

namespace gridpack {

template <typename T, std::size_t MaxKeptPerSlot>
class StoragePool {
 public:
  static constexpr std::size_t kUnlimited = SIZE_MAX;

  // REQUIRES: limit >= 1, and limit <= MaxKeptPerSlot unless kUnlimited.
  explicit StoragePool(std::size_t limit = kUnlimited) : limit_(limit) {
    GRIDPACK_DCHECK(limit >= 1 && (limit == kUnlimited || limit <= MaxKeptPerSlot));
  }

  StoragePool(const StoragePool&) = delete;
  StoragePool& operator=(const StoragePool&) = delete;

  // Keeps `storage` under `slot`, unless that slot already holds
  // MaxKeptPerSlot objects (it is then freed). The channels bound what is in
  // flight, so a pool only has to cover the objects being turned round.
  void give_back(T storage, std::size_t slot = 0) {
    {
      std::lock_guard lock(mutex_);
      if (kept_.size() <= slot) kept_.resize(slot + 1);
      if (kept_[slot].size() < MaxKeptPerSlot) kept_[slot].push_back(std::move(storage));
    }
    handed_back_or_unlimited_.notify_one();
  }

  // A used object kept under `slot`, or nullopt when there is none.
  std::optional<T> take(std::size_t slot = 0) {
    std::lock_guard lock(mutex_);
    if (slot >= kept_.size() || kept_[slot].empty()) return std::nullopt;
    return pop(slot);
  }

  // An object kept under slot 0, or one made by make() while fewer than
  // `limit` have been made; otherwise waits until one is handed back or the
  // limit is lifted.
  template <typename Make>
  T take_or_make(Make&& make) {
    std::unique_lock lock(mutex_);
    const auto can_take = [&] { return has_kept() || made_ < limit_ || !limiting_; };
    if (!can_take()) {
      ++waiting_;
      handed_back_or_unlimited_.wait(lock, can_take);
      --waiting_;
    }
    if (has_kept()) return pop(0);
    ++made_;
    lock.unlock();
    return make();
  }

  // From now on take_or_make() makes an object rather than wait.
  void stop_limiting() {
    {
      std::lock_guard lock(mutex_);
      limiting_ = false;
    }
    handed_back_or_unlimited_.notify_all();
  }

  // How many objects take_or_make() has made. While the pool limits, none
  // is freed, so this is also the most that existed at once.
  std::size_t made() const {
    std::lock_guard lock(mutex_);
    return made_;
  }

  // Whether a take_or_make() is waiting for an object to be handed back.
  bool taker_waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }

 private:
  bool has_kept() const { return !kept_.empty() && !kept_[0].empty(); }
  T pop(std::size_t slot) {
    T storage = std::move(kept_[slot].back());
    kept_[slot].pop_back();
    return storage;
  }

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable handed_back_or_unlimited_;
  std::vector<std::vector<T>> kept_;  // By slot.
  std::size_t made_ = 0;
  std::size_t waiting_ = 0;  // take_or_make() calls waiting.
  bool limiting_ = true;
};

}  // namespace gridpack
