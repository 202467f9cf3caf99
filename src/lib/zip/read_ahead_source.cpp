#include "zip/read_ahead_source.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/dcheck.hpp"
#include "platform/thread.hpp"

namespace gridpack {
namespace {

// One buffer of the ring. The helper fills it while it owns it, then hands
// it over under the mutex; from then on only the consumer reads it, until it
// hands the slot back.
struct Slot {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;         // Bytes filled.
  bool ends = false;            // The inner source returned its end after these bytes.
  std::uint64_t consumed = 0;   // The inner source's stored bytes consumed once these were read.
  std::optional<Error> error;   // The inner source failed after these bytes.
};

class ReadAheadSource final : public ByteSource {
 public:
  ReadAheadSource(std::unique_ptr<ByteSource> inner, ReadAheadRing ring)
      : inner_(std::move(inner)), size_hint_(inner_->size_hint()),
        stored_size_(inner_->part_progress().size), slot_size_(ring.slot_size), slots_(ring.slot_count) {
    for (Slot& slot : slots_) slot.bytes.reset(new char[slot_size_]);  // Left unwritten.
  }

  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  ~ReadAheadSource() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    slot_freed_.notify_one();
    if (helper_.joinable()) helper_.join();
  }

  Status start() {
    GRIDPACK_ASSIGN_OR_RETURN(helper_, spawn_thread("gp-inflate", [this] { fill_ring(); }));
    return {};
  }

  Result<std::size_t> read(std::span<char> buffer) override {
    if (error_) return gridpack::unexpected(*error_);
    if (finished_) return 0;
    if (buffer.empty()) {
      error_ = Error("read was given an empty buffer");
      return gridpack::unexpected(*error_);
    }

    std::size_t copied = 0;
    while (copied < buffer.size()) {
      if (current_ == nullptr) {
        // Wait for the next slot only while nothing has been copied: bytes
        // in hand go to the caller now rather than after the helper's next
        // fill.
        if (copied > 0 && !slot_ready()) break;
        take_slot();
      }
      const std::size_t n = std::min(buffer.size() - copied, current_->size - offset_);
      std::memcpy(buffer.data() + copied, current_->bytes.get() + offset_, n);
      copied += n;
      offset_ += n;
      if (offset_ < current_->size) break;  // The caller's buffer is full.

      // The slot is spent: what follows its bytes, if anything, comes now,
      // but only once the bytes before it have reached the caller.
      if (current_->error) {
        error_ = std::move(current_->error);
        current_ = nullptr;  // The helper has stopped; the slot is not handed back.
        if (copied > 0) return copied;
        return gridpack::unexpected(*error_);
      }
      if (current_->ends) {
        finished_ = true;
        current_ = nullptr;
        return copied;  // 0 when no byte preceded the end.
      }
      give_back_slot();
    }
    return copied;
  }

  std::uint64_t size_hint() const override { return size_hint_; }

  // The inner source's figure as of the end of the slot being copied out:
  // what the consumer has been handed, not what the helper has read ahead.
  PartProgress part_progress() const override {
    return {consumed_.load(std::memory_order_relaxed), stored_size_};
  }

 private:
  bool slot_ready() {
    const std::lock_guard lock(mutex_);
    return filled_ > taken_;
  }

  // Waits for the helper's next slot and makes it the current one.
  void take_slot() {
    std::unique_lock lock(mutex_);
    slot_filled_.wait(lock, [this] { return filled_ > taken_; });
    current_ = &slots_[taken_ % slots_.size()];
    offset_ = 0;
    consumed_.store(current_->consumed, std::memory_order_relaxed);
  }

  void give_back_slot() {
    {
      const std::lock_guard lock(mutex_);
      ++taken_;
    }
    current_ = nullptr;
    slot_freed_.notify_one();
  }

  // The helper thread: fills free slots from the inner source until it ends
  // or fails, or until the source is destroyed.
  void fill_ring() {
    name_this_thread("gp-inflate");
    for (std::uint64_t next = 0;; ++next) {
      {
        std::unique_lock lock(mutex_);
        slot_freed_.wait(lock, [&] { return stopping_ || next - taken_ < slots_.size(); });
        if (stopping_) return;
      }
      Slot& slot = slots_[next % slots_.size()];
      slot.size = 0;
      while (slot.size < slot_size_) {
        Result<std::size_t> n = 0;
        try {
          n = inner_->read(std::span(slot.bytes.get() + slot.size, slot_size_ - slot.size));
        } catch (const std::bad_alloc&) {
          // Nothing may leave a thread's body; the reader meets it in turn.
          n = unexpected<Error>(Error::out_of_memory("inflating a part on thread gp-inflate"));
        }
        if (!n) {
          slot.error = n.error();
        } else if (*n == 0) {
          slot.ends = true;
        } else {
          slot.size += *n;
          continue;
        }
        break;
      }
      slot.consumed = inner_->part_progress().consumed;
      const bool last = slot.ends || slot.error;
      {
        const std::lock_guard lock(mutex_);
        filled_ = next + 1;
      }
      slot_filled_.notify_one();
      if (last) return;
    }
  }

  // Read by the helper thread only, once it has started.
  std::unique_ptr<ByteSource> inner_;
  const std::uint64_t size_hint_;
  const std::uint64_t stored_size_;  // The inner source's part_progress().size.
  const std::size_t slot_size_;
  std::vector<Slot> slots_;

  // Shared between the two threads, under mutex_. Slot k of the stream is
  // slots_[k % slot_count]; slots taken_ up to filled_ are ready for the
  // consumer, and the helper may fill ahead until slot_count are.
  std::mutex mutex_;
  std::condition_variable slot_filled_;
  std::condition_variable slot_freed_;
  std::uint64_t filled_ = 0;
  std::uint64_t taken_ = 0;
  bool stopping_ = false;

  // The consumer's own.
  Slot* current_ = nullptr;  // The slot being copied out, or none.
  std::size_t offset_ = 0;   // Bytes of current_ already delivered.
  bool finished_ = false;
  std::optional<Error> error_;  // Set once; every later read repeats it.
  std::atomic<std::uint64_t> consumed_{0};  // Written by the consumer, read by anyone.

  std::jthread helper_;  // Last, though the destructor joins it explicitly first.
};

}  // namespace

Result<std::unique_ptr<ByteSource>> read_ahead(std::unique_ptr<ByteSource> inner, ReadAheadRing ring) {
  GRIDPACK_DCHECK(inner != nullptr);
  GRIDPACK_DCHECK(ring.slot_count >= 2 && ring.slot_size >= 1);
  std::unique_ptr<ReadAheadSource> source;
  try {
    source = std::make_unique<ReadAheadSource>(std::move(inner), ring);
  } catch (const std::bad_alloc&) {
    return unexpected<Error>(Error::out_of_memory(
        fmt::format("allocating the read-ahead ring ({} bytes)", ring.slot_count * ring.slot_size)));
  }
  GRIDPACK_TRY(source->start());
  return std::unique_ptr<ByteSource>(std::move(source));
}

}  // namespace gridpack
