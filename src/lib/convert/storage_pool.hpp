// Storage handed back by one thread for another to fill again: per slot, a
// bounded stack of used objects behind one mutex. Without such pools a long
// conversion would allocate its buffers afresh for every chunk and batch
// and fault their pages in again; with them a handful circulate.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gridpack {

template <typename T, std::size_t MaxKeptPerSlot>
class StoragePool {
 public:
  // Keeps `storage` under `slot`, unless that slot already holds
  // MaxKeptPerSlot objects (it is then freed). The channels bound what is in
  // flight, so a pool only has to cover the objects being turned round.
  void give_back(T storage, std::size_t slot = 0) {
    std::lock_guard lock(mutex_);
    if (kept_.size() <= slot) kept_.resize(slot + 1);
    if (kept_[slot].size() < MaxKeptPerSlot) kept_[slot].push_back(std::move(storage));
  }

  // A used object kept under `slot`, or nullopt when there is none.
  std::optional<T> take(std::size_t slot = 0) {
    std::lock_guard lock(mutex_);
    if (slot >= kept_.size() || kept_[slot].empty()) return std::nullopt;
    T storage = std::move(kept_[slot].back());
    kept_[slot].pop_back();
    return storage;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<T>> kept_;  // By slot.
};

}  // namespace gridpack
